// The object-list filter: splitting, one condition per item, the whole suffix.
#include "source/object_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Invalid items are dropped and the valid ones joined with "or" inside " and (( ... ))"; with no
// valid item the suffix is empty. Numbers may have leading zeros, "+", "$" or "0x" hex ("$1F" is
// 31), and ranges keep the order given, so "3-1" selects nothing.
TEST(BuildFilter, TurnsObjectListsIntoTheQuerySuffix) {
  struct TCase {
    const char* List;
    const char* Filter;
  };
  const TCase cases[] = {
      {"", ""},
      {"abc, -7, 3-", ""},
      {"7", " and ((`id` = 7))"},
      {" 007 ", " and ((`id` = 7))"},
      {"$1F", " and ((`id` = 31))"},
      {"3-1", " and (((`id` >= 3) and (`id` <= 1)))"},
      {"1-2-3", ""},
      {",,5,", " and ((`id` = 5))"},
      {"5, 10-20, abc", " and ((`id` = 5) or ((`id` >= 10) and (`id` <= 20)))"},
      {"5,5", " and ((`id` = 5) or (`id` = 5))"},
      {" 1 - 0x10 ,+2", " and (((`id` >= 1) and (`id` <= 16)) or (`id` = 2))"},
      {"$FFFFFFFF", " and ((`id` = -1))"},
      {"2147483648", ""},
      {"1 2", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BuildFilter(c.List), c.Filter) << "list '" << c.List << "'";
  }
}

TEST(FilterCondition, ReadsTheItemAsGiven) {
  // A negative single number is a range with an empty left side.
  EXPECT_EQ(FilterCondition("-5"), "");
  EXPECT_EQ(FilterCondition("7"), "`id` = 7");
  EXPECT_EQ(FilterCondition(" 7"), "`id` = 7");
  // BuildFilter still takes " 007 " because SplitList trims each item before it reaches
  // FilterCondition.
  EXPECT_EQ(FilterCondition("7 "), "") << "nothing may follow the digits";
  // Blanks, tabs included, are allowed around the dash of a range.
  EXPECT_EQ(FilterCondition("2 -\t4"), "(`id` >= 2) and (`id` <= 4)");
}

// A blank list selects every id, a list with no valid item selects none, and "3-1" selects no id,
// just as its filter matches nothing.
TEST(ListSelects, SelectsTheIdsTheFilterWould) {
  const struct {
    const char* List;
    int32_t Id;
    bool Selected;
  } cases[] = {
      {"", 12345, true},      {" ", 7, true},          {"5, 10-20, abc", 5, true},
      {"5, 10-20", 20, true}, {"5, 10-20", 21, false}, {"3-1", 2, false},
      {"$1F", 31, true},      {"abc", 1, false},       {" 1 - 0x10 ,+2", 16, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListSelects(c.List, c.Id), c.Selected) << "list '" << c.List << "', " << c.Id;
  }
}

// Empty input gives no items; items are trimmed, and only an empty text after the last separator
// is dropped, so "a ;\tb; " keeps a third, blank item.
TEST(SplitList, KeepsInnerEmptyItemsButNotATrailingOne) {
  using TItems = std::vector<std::string>;
  EXPECT_EQ(SplitList("", ','), TItems{});
  EXPECT_EQ(SplitList(",,5,", ','), (TItems{"", "", "5"}));
  EXPECT_EQ(SplitList(" a ;\tb; ", ';'), (TItems{"a", "b", ""}))
      << "blanks after the last separator are an item before trimming";
  EXPECT_EQ(SplitList("x,x", ','), (TItems{"x", "x"}));
}

// " , " is refused yet lists nothing ignored, since empty items are neither valid nor reported;
// ignored items keep their order.
TEST(ObjectListRefused, OnlyAListThatIsNotBlankAndHasNoValidItem) {
  const struct {
    const char* List;
    bool Refused;
    std::vector<std::string> Ignored;
  } cases[] = {
      {"", false, {}},      {"   ", false, {}},
      {"5", false, {}},     {"5, abc, 3-", false, {"abc", "3-"}},
      {"1-", true, {"1-"}}, {"abc", true, {"abc"}},
      {" , ", true, {}},    {"-7, 1-2-3", true, {"-7", "1-2-3"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ObjectListRefused(c.List), c.Refused) << "list '" << c.List << "'";
    EXPECT_EQ(IgnoredItems(c.List), c.Ignored) << "list '" << c.List << "'";
  }
}

}  // namespace
