// The PC-98 key queue: keys in the order typed, a full queue dropping, the key source when empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/pc98/key_queue.h"

namespace tov::machine {
namespace {

// The n-th key of a test: scan and character codes both tell n apart.
pc98_key key_number(int n) { return pc98_key{static_cast<uint8_t>(n & 0x7F), static_cast<uint8_t>(n >> 7 | 0x40)}; }

bool same(const pc98_key& a, const pc98_key& b) { return a.scan == b.scan && a.character == b.character; }

// What the test key source did: how often it was called, and the keys it
// puts on each call (none once they are used up).
int source_calls = 0;
std::vector<std::vector<pc98_key>> source_batches;

void test_source() {
  const size_t call = static_cast<size_t>(source_calls++);
  if (call < source_batches.size())
    for (const pc98_key& k : source_batches[call]) put_key(k);
}

class KeyQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_key_queue();
    set_key_source(nullptr);
    source_calls = 0;
    source_batches.clear();
  }
  void TearDown() override {
    clear_key_queue();
    set_key_source(nullptr);
  }

  // Takes every waiting key.
  static std::vector<pc98_key> drain() {
    std::vector<pc98_key> keys;
    pc98_key k;
    while (take_key(&k)) keys.push_back(k);
    return keys;
  }

  // Whether keys are first..first+count-1 in order.
  static bool numbered(const std::vector<pc98_key>& keys, int first, int count) {
    if (static_cast<int>(keys.size()) != count) return false;
    for (int i = 0; i < count; ++i)
      if (!same(keys[static_cast<size_t>(i)], key_number(first + i))) return false;
    return true;
  }
};

// Keys come out in the order they went in, also across the ring's end.
TEST_F(KeyQueueTest, KeysComeOutInTheOrderTyped) {
  EXPECT_TRUE(key_queue_empty());
  for (int n = 0; n < 3; ++n) put_key(key_number(n));
  EXPECT_FALSE(key_queue_empty());
  EXPECT_TRUE(numbered(drain(), 0, 3));
  EXPECT_TRUE(key_queue_empty());

  // 200 in, 150 out, 200 more in: the ring wraps and keeps the order.
  for (int n = 0; n < 200; ++n) put_key(key_number(n));
  pc98_key k;
  for (int n = 0; n < 150; ++n) ASSERT_TRUE(take_key(&k));
  EXPECT_TRUE(same(k, key_number(149)));
  for (int n = 200; n < 400; ++n) put_key(key_number(n));
  EXPECT_TRUE(numbered(drain(), 150, 250));
}

// A full queue keeps the oldest keys and drops what comes after; once
// there is room again, keys are taken again.
TEST_F(KeyQueueTest, FullQueueDropsTheNewestKeys) {
  for (int n = 0; n < key_queue_size + 10; ++n) put_key(key_number(n));
  EXPECT_TRUE(numbered(drain(), 0, key_queue_size));
  put_key(key_number(1000));
  EXPECT_TRUE(numbered(drain(), 1000, 1));
}

// Clearing drops every waiting key.
TEST_F(KeyQueueTest, ClearDropsWaitingKeys) {
  for (int n = 0; n < 5; ++n) put_key(key_number(n));
  clear_key_queue();
  EXPECT_TRUE(key_queue_empty());
  pc98_key k;
  EXPECT_FALSE(take_key(&k));
}

// The key read takes waiting keys without asking the source; on an empty
// queue it calls the source, again while the source brings nothing.
TEST_F(KeyQueueTest, KeySourceIsCalledOnlyWhenTheQueueIsEmpty) {
  set_key_source(test_source);
  source_batches = {{}, {}, {key_number(7), key_number(8)}, {key_number(9)}};
  put_key(key_number(1));
  EXPECT_TRUE(same(next_key(), key_number(1)));
  EXPECT_EQ(source_calls, 0);
  EXPECT_TRUE(same(next_key(), key_number(7)));
  EXPECT_EQ(source_calls, 3);
  EXPECT_TRUE(same(next_key(), key_number(8)));
  EXPECT_EQ(source_calls, 3);
  EXPECT_TRUE(same(next_key(), key_number(9)));
  EXPECT_EQ(source_calls, 4);
}

// With no key source, a read on an empty queue ends the run with a message.
TEST_F(KeyQueueTest, NoKeySourceEndsTheRun) {
  EXPECT_EXIT(next_key(), ::testing::ExitedWithCode(1), "^tov: no keyboard\n$");
}

}  // namespace
}  // namespace tov::machine
