#include "platform/headless.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/services.h"

namespace platform {
namespace {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearKeys();
    SetBackend(&backend);
  }
  void TearDown() override {
    SetBackend(nullptr);
    ClearKeys();
  }
  HeadlessBackend backend;
};

TEST_F(Headless, ScriptGivesCodesInOrderAndCallsBeforeEachKey) {
  backend.Type("c 4").Key(13).Extended(72).Key(27);
  EXPECT_EQ(backend.KeysLeft(), 7u);
  std::vector<std::size_t> taken;
  backend.beforeKey = [&](std::size_t n) { taken.push_back(n); };
  std::vector<int> codes;
  for (int i = 0; i < 7; ++i) codes.push_back(ReadKey());
  EXPECT_EQ(codes, (std::vector<int>{'c', ' ', '4', 13, 0, 72, 27}));
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_THROW(ReadKey(), ProgramEnd);
  EXPECT_EQ(taken.back(), 7u);  // told once more, at the wait that ended the run
}

TEST_F(Headless, ClockMovesOnlyBySleeping) {
  EXPECT_EQ(backend.Milliseconds(), 0u);
  std::vector<std::pair<int, std::uint64_t>> sleeps;  // length, clock before
  backend.onSleep = [&](int ms) { sleeps.push_back({ms, backend.now}); };
  Delay(100);
  Delay(-1);
  backend.Sleep(5);
  EXPECT_EQ(backend.Milliseconds(), 105u);
  EXPECT_EQ(backend.now, 105u);
  EXPECT_EQ(sleeps, (std::vector<std::pair<int, std::uint64_t>>{{100, 0}, {0, 100}, {5, 100}}));
}

TEST_F(Headless, OpenerDefaultsToSuccess) {
  std::string reason;
  EXPECT_EQ(backend.Open("", reason), grOk);
  EXPECT_TRUE(backend.open);
  backend.Close();
  EXPECT_FALSE(backend.open);
  backend.opener = [](const std::string&, std::string& why) {
    why = "no display";
    return grNotDetected;
  };
  EXPECT_EQ(backend.Open("", reason), grNotDetected);
  EXPECT_EQ(reason, "no display");
  EXPECT_FALSE(backend.open);
}

}  // namespace
}  // namespace platform
