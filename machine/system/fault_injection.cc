// The armed faults of the file layer: a fixed table of kinds, counts and
// errors, armed by tests directly or, in a test build, through TOV_FAULTS
// for a whole run.
#include "machine/system/fault_injection.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tov::machine {

namespace {

// One armed fault: the remaining-th call of its kind fails with err.
constexpr std::size_t kind_bytes = 24;  // a kind with its scope and the NUL

struct fault_record {
  char kind[kind_bytes];  // "open", "read", "journal.write", ... ("" when unused)
  int remaining;   // calls of the kind until it fires
  int err;         // errno it fails with, or fault_kill or fault_stop
  void (*hook)();  // run instead of failing, when set
};

constexpr int fault_slots = 32;
fault_record faults[fault_slots];

// The errno names TOV_FAULTS accepts besides numbers.
struct errno_name {
  const char* name;
  int value;
};
constexpr errno_name errno_names[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EPERM", EPERM},
    {"EINTR", EINTR},   {"EEXIST", EEXIST}, {"ENOENT", ENOENT}, {"EROFS", EROFS},
    {"EDQUOT", EDQUOT}, {"EMFILE", EMFILE}, {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR},
    {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS}, {"EXDEV", EXDEV},   {"EOPNOTSUPP", EOPNOTSUPP},
    {"KILL", fault_kill}, {"STOP", fault_stop},
};

// Reads an errno given as a number or a name; 0 when it is neither.
int parse_errno(const std::string& text) {
  for (const errno_name& e : errno_names)
    if (text == e.name) return e.value;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value <= 0 || value > 4095) return 0;
  return static_cast<int>(value);
}

// The scope that the calls made now count in ("" outside every scope).
const char* current_scope = "";

}  // namespace

fault_scope::fault_scope(const char* scope) : outer_(current_scope) { current_scope = scope; }

fault_scope::~fault_scope() { current_scope = outer_; }

bool fault_fires(const char* plain_kind) {
  char scoped[kind_bytes];
  const char* kind = plain_kind;
  if (current_scope[0]) {
    std::snprintf(scoped, sizeof scoped, "%s.%s", current_scope, plain_kind);
    kind = scoped;
  }
  bool fired = false;
  int err = 0;
  for (fault_record& f : faults) {
    if (!f.kind[0] || std::strcmp(f.kind, kind) != 0) continue;
    if (--f.remaining != 0) continue;
    f.kind[0] = '\0';
    if (f.hook) {
      f.hook();
      continue;
    }
    if (f.err == fault_kill) std::raise(SIGKILL);
    if (f.err == fault_stop) {
      std::raise(SIGSTOP);
      continue;
    }
    if (!fired) err = f.err;
    fired = true;
  }
  if (fired) errno = err;
  return fired;
}

namespace {

// Arms one record: a fault (err) or a hook.
void arm(const char* kind, int nth, int err, void (*hook)()) {
  if (!kind || nth < 1) return;
  for (fault_record& f : faults)
    if (!f.kind[0]) {
      std::snprintf(f.kind, sizeof f.kind, "%s", kind);
      f.remaining = nth;
      f.err = err;
      f.hook = hook;
      return;
    }
}

}  // namespace

void inject_fault(const char* kind, int nth, int err) { arm(kind, nth, err, nullptr); }

void inject_hook(const char* kind, int nth, void (*hook)()) {
  if (hook) arm(kind, nth, 0, hook);
}

void clear_faults() {
  for (fault_record& f : faults) f.kind[0] = '\0';
}

bool fault_switch_built() {
#ifdef TOV_FAULT_SWITCH
  return true;
#else
  return false;
#endif
}

void load_faults_from_environment() {
  if (!fault_switch_built()) return;
  const char* text = std::getenv("TOV_FAULTS");
  if (!text) return;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string item(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (item.empty()) continue;
    const std::size_t c1 = item.find(':');
    const std::size_t c2 = c1 == std::string::npos ? c1 : item.find(':', c1 + 1);
    int nth = 0;
    int err = 0;
    if (c2 != std::string::npos) {
      nth = std::atoi(item.substr(c1 + 1, c2 - c1 - 1).c_str());
      err = parse_errno(item.substr(c2 + 1));
    }
    if (c2 == std::string::npos || c1 == 0 || c1 >= kind_bytes || nth < 1 || err == 0) {
      std::fprintf(stderr, "TOV_FAULTS: entry \"%s\" ignored (kind:n:errno)\n", item.c_str());
      continue;
    }
    inject_fault(item.substr(0, c1).c_str(), nth, err);
  }
}

}  // namespace tov::machine
