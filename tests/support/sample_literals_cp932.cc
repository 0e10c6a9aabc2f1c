// A few of the system's texts, compiled with the logic's execution
// character set (CP932), for the test that checks their bytes.
namespace tov::testing {

extern const char* const sample_literals[] = {
    "なにか押して下さい。\n",
    "\t\t ごくろうさまでした。\n",
    "ファイルが見つかりません\n",
    "［　転送先のディレクトリー ］",
    "\t\t '↑' & '↓' & '→' & '←'\n",
    "｡",
    nullptr,
};

// Texts whose bytes the test writes out: second bytes that are "\" (5Ch), the
// full-width tilde and minus, and a digit right after a two-byte character.
extern const char* const byte_literals[] = {"ソ表", "～－", "あ1", nullptr};

}  // namespace tov::testing
