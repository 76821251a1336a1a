// Exactly one display state at a time, checked in every build: a second one or none at all is
// a fault of the caller that stops with a message instead of acting on the wrong state.
#include "display/display_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "display/screen.h"
#include "machine/sim/sim_machine.h"

namespace quafflin {
namespace {

TEST(CurrentState, ASecondStateIsRefusedAndTheFirstStaysInUse) {
  SimMachine first_machine;
  SimMachine second_machine;
  DisplayState first(first_machine);
  EXPECT_THROW(DisplayState second(second_machine), std::logic_error);
  ASSERT_TRUE(HaveDisplay());
  EXPECT_EQ(&Display(), &first);
  SetTextColour(3);  // still acts on the first state
  EXPECT_EQ(first.screen.text_colour, 3);
}

TEST(CurrentState, NoStateInUseIsAFaultNotACrash) {
  ASSERT_FALSE(HaveDisplay());
  EXPECT_THROW(Display(), std::logic_error);
  EXPECT_THROW(SetTextColour(3), std::logic_error);
}

TEST(CurrentState, AStateCanFollowOneThatEnded) {
  SimMachine machine;
  { DisplayState first(machine); }
  EXPECT_FALSE(HaveDisplay());
  DisplayState second(machine);
  EXPECT_EQ(&Display(), &second);
}

}  // namespace
}  // namespace quafflin
