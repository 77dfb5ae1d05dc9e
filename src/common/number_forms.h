#pragma once
// Number forms shared by every subsystem: rounding, trimming, the catalog's
// number parsing and the platform's integer conversion with its error.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvaro {

// The platform's conversion error: raised when a text that must be an integer
// (an edit box, a grid cell) is not one. Its what() is
// "'abc' is not a valid integer value". A front end shows it in an error box
// and the running command ends.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& text);
};

// Rounds to the nearest integer, halves to the even neighbour (10.5 -> 10,
// 11.5 -> 12). NaN gives 0; values beyond int64 saturate.
int64_t RoundHalfEven(double value);
// numerator / denominator rounded halves-to-even, in exact integer arithmetic
// (progress percent, page counts: a size of 8192 * 10 + 4096 bytes is 10
// pages, 8192 * 11 + 4096 is 12). Gives 0 when denominator <= 0.
int64_t DivideRoundHalfEven(int64_t numerator, int64_t denominator);
// (done * 100 / total) rounded halves to even, kept within 0..100 (the
// gauge's range); 0 when total <= 0.
int ProgressPercent(int64_t done, int64_t total);

// Strips leading and trailing characters with codes 0 to 32.
std::string_view TrimControl(std::string_view text);

// Catalog numbers: "<NULL>", an empty text or an unparsable text gives -10
// (the catalog's marker for a missing value); otherwise the decimal value as
// StrToInt would read it. A number out of range does not parse.
int32_t ParseCatalogInt(std::string_view text);
int64_t ParseCatalogInt64(std::string_view text);

// The platform's integer conversion: characters with codes 0 to 32 around the
// number are allowed, then an optional sign and decimal digits, in range;
// anything else throws ConversionError naming the text as given.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);

}  // namespace kelvaro
