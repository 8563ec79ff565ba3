// Object-list filter of the object query.
#include "source/object_filter.h"

#include <cstdint>

#include "platform/numbers.h"

// Example: "5,,7" gives "5", "", "7", but "5," gives only "5", because start ends at the text's
// size.
std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    items.push_back(platform::Trim(text.substr(start, i - start)));
    start = i + 1;
  }
  if (start < text.size()) items.push_back(platform::Trim(text.substr(start)));
  return items;
}

namespace {

// The ids from `first` to `last` that `item` selects; false for an item
// that is not valid.
bool ItemRange(std::string_view item, int32_t& first, int32_t& last) {
  // Only the first dash splits the item, so "1-2-3" asks TryTextToInt to read "2-3" as the upper
  // bound. Each half is trimmed on its own, so "10 - 20" reads as 10 and 20.
  const size_t dash = item.find('-');
  if (dash == std::string_view::npos) {
    if (!platform::TryTextToInt(item, first)) return false;
    last = first;
    return true;
  }
  return platform::TryTextToInt(platform::Trim(item.substr(0, dash)), first) &&
         platform::TryTextToInt(platform::Trim(item.substr(dash + 1)), last);
}

}  // namespace

std::string FilterCondition(std::string_view item) {
  int32_t first = 0, last = 0;
  if (!ItemRange(item, first, last)) return {};
  // The same dash test as ItemRange decides which form of condition is written.
  if (item.find('-') == std::string_view::npos) return "`id` = " + platform::IntToStr(first);
  // Example: "10-20" gives "(`id` >= 10) and (`id` <= 20)". With "20-10" the condition matches no
  // id.
  return "(`id` >= " + platform::IntToStr(first) + ") and (`id` <= " + platform::IntToStr(last) +
         ")";
}

// Example: "5, x, 10-20" gives " and ((`id` = 5) or ((`id` >= 10) and (`id` <= 20)))". The invalid
// "x" adds nothing.
std::string BuildFilter(std::string_view object_list) {
  std::string conditions;
  for (const std::string& item : SplitList(object_list, ',')) {
    const std::string condition = FilterCondition(item);
    if (condition.empty()) continue;
    if (!conditions.empty()) conditions += " or ";
    conditions += "(" + condition + ")";
  }
  if (conditions.empty()) return {};
  return " and (" + conditions + ")";
}

bool ListSelects(std::string_view object_list, int32_t id) {
  // A blank list builds no filter, so the query is not narrowed.
  if (platform::Trim(object_list).empty()) return true;
  for (const std::string& item : SplitList(object_list, ',')) {
    int32_t first = 0, last = 0;
    // Uses the same bounds as the SQL condition, inclusive at both ends.
    if (ItemRange(item, first, last) && id >= first && id <= last) return true;
  }
  return false;
}

std::vector<std::string> IgnoredItems(std::string_view object_list) {
  std::vector<std::string> ignored;
  for (std::string& item : SplitList(object_list, ',')) {
    if (!item.empty() && FilterCondition(item).empty()) ignored.push_back(std::move(item));
  }
  return ignored;
}

bool ObjectListRefused(std::string_view object_list) {
  // Example: "abc" is not blank but yields no condition, so it is refused.
  return !platform::Trim(object_list).empty() && BuildFilter(object_list).empty();
}
