// Day-count date-time values, the local clock and the format patterns.
#include "platform/date_time.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#include <sys/time.h>
#endif

#include <cmath>
#include <ctime>

namespace platform {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts years from 1 March so the leap day ends the year, and January and February belong to
  // the year before. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
  // 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil over 400-year eras of 146097 days; day 0 comes back as 1970-01-01, and
// the year is moved up again for January and February.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochOffset = -25569;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Pads with leading zeros up to width and never cuts: 7 at width 2 gives "07", 123 at width 2
// stays "123".
void AppendPadded(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += '0';
  out += digits;
}

#ifdef _WIN32
// The user's regional time separator; ":" when it is not plain ASCII.
std::string ReadTimeSeparator() {
  wchar_t buf[8] = {};
  // The returned count includes the terminating null, so 1 or less means failure or an empty
  // separator.
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, buf, 8) <= 1) return ":";
  std::string sep;
  for (const wchar_t* c = buf; *c; ++c) {
    if (*c < 0x20 || *c > 0x7e) return ":";
    sep += static_cast<char>(*c);
  }
  return sep;
}
#else
std::string ReadTimeSeparator() {
  // Takes the time category from the environment, as the empty locale name asks, without touching
  // the process's own locale.
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return ":";
  std::string fmt = nl_langinfo_l(T_FMT, loc);
  freelocale(loc);
  // The separator is what stands between the hour and minute conversions.
  size_t h = fmt.find_first_of("HIkl");
  // For "%H:%M:%S", h=1 and m=3, and the ":" between them is the separator; a letter not after
  // "%", nothing between the two conversions, or a "%" inside falls back to ":".
  if (h == std::string::npos || h == 0 || fmt[h - 1] != '%') return ":";
  size_t m = fmt.find("%M", h);
  if (m == std::string::npos || m == h + 1) return ":";
  std::string sep = fmt.substr(h + 1, m - h - 1);
  return sep.empty() || sep.find('%') != std::string::npos ? ":" : sep;
}
#endif

}  // namespace

bool IsValidDate(int year, int month, int day) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years 1 through 9999 only; the day limit adds one for February in leap years, so 29 February
  // fails in 1900 but passes in 2000.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  int limit = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  return day <= limit;
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (!IsValidDate(year, month, day)) return false;
  // Whole days counted from 1899-12-30: 1970-01-01 encodes as 25569.
  value = static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffset);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
  if (!IsValidTime(hour, minute, second, millisecond)) return false;
  // The fraction of a day: 12:00:00.000 gives 0.5, 06:00 gives 0.25.
  value = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
  return true;
}

bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& value) {
  TDateTime date, time;
  if (!TryEncodeDate(p.Year, p.Month, p.Day, date) ||
      !TryEncodeTime(p.Hour, p.Minute, p.Second, p.Millisecond, time)) {
    return false;
  }
  // Before day 0 the time is subtracted, so the fraction still counts forward into the day:
  // 1899-12-29 at 06:00 is -1.25, not -0.75.
  value = date < 0 ? date - time : date + time;
  return true;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  TDateTimeParts p;
  double whole = std::trunc(value);
  // The fraction is read without its sign and rounded to milliseconds; -1.25 yields day -1 and
  // 21600000 ms, which is 06:00 again.
  int64_t ms = std::llround(std::fabs(value - whole) * 86400000.0);
  int64_t day = static_cast<int64_t>(whole);
  if (ms >= 86400000) {  // rounding reached the next day
    ms -= 86400000;
    day += value < 0 ? -1 : 1;
  }
  CivilFromDays(day + kEpochOffset, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.Millisecond = static_cast<int>(ms % 1000);
  return p;
}

#ifdef _WIN32
TDateTimeParts NowParts() {
  SYSTEMTIME local;
  ::GetLocalTime(&local);
  TDateTimeParts p;
  p.Year = local.wYear;
  p.Month = local.wMonth;
  p.Day = local.wDay;
  p.Hour = local.wHour;
  p.Minute = local.wMinute;
  p.Second = local.wSecond;
  p.Millisecond = local.wMilliseconds;
  return p;
}
#else
TDateTimeParts NowParts() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm local;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  TDateTimeParts p;
  p.Year = local.tm_year + 1900;
  p.Month = local.tm_mon + 1;
  p.Day = local.tm_mday;
  p.Hour = local.tm_hour;
  p.Minute = local.tm_min;
  p.Second = local.tm_sec;
  p.Millisecond = static_cast<int>(tv.tv_usec / 1000);
  return p;
}
#endif

TDateTime Now() {
  TDateTime v = 0;
  // Parts that fail validation, such as a seconds value of 60, leave the result at 0.
  TryEncodeDateTime(NowParts(), v);
  return v;
}

std::string TimeSeparator() {
  // Read once per process on first use; later locale changes are not seen.
  static const std::string separator = ReadTimeSeparator();
  return separator;
}

std::string FormatDateTime(const std::string& pattern, const TDateTimeParts& p) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    // Characters are read in runs of the same one, so "dd" is one token and "dddd" is one too.
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    switch (c) {
      case 'd':
        AppendPadded(out, p.Day, run >= 2 ? 2 : 1);
        break;
      case 'm':
        AppendPadded(out, p.Month, run >= 2 ? 2 : 1);
        break;
      case 'y':
        // Three or more give the four-digit year; one or two give its last two digits, so "y"
        // alone also prints two.
        if (run >= 3)
          AppendPadded(out, p.Year, 4);
        else
          AppendPadded(out, p.Year % 100, 2);
        break;
      case 'h':
        AppendPadded(out, p.Hour, run >= 2 ? 2 : 1);
        break;
      case 'n':
        AppendPadded(out, p.Minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        AppendPadded(out, p.Second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        // Three or more "z" pad to three digits; fewer print the milliseconds unpadded.
        AppendPadded(out, p.Millisecond, run >= 3 ? 3 : 1);
        break;
      case ':':
        // Each ":" in the run becomes the whole regional separator.
        for (size_t k = 0; k < run; ++k) out += TimeSeparator();
        break;
      default:
        // Any other character, spaces and other punctuation included, is copied as it stands.
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

std::string FormatDateTime(const std::string& pattern, TDateTime value) {
  return FormatDateTime(pattern, DecodeDateTime(value));
}

}  // namespace platform
