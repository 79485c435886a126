// The errors a remote client is told about: the standard SCPI codes and
// their texts, and the exception a handler throws to refuse a command.
#ifndef VANTOR_SCPI_ERROR_H
#define VANTOR_SCPI_ERROR_H

#include <stdexcept>
#include <string>

/// The codes this layer raises itself; handlers may raise any standard code.
namespace ScpiCode {
constexpr int kNoError = 0;
constexpr int kCommandError = -100;
constexpr int kInvalidCharacter = -101;
constexpr int kSyntaxError = -102;
constexpr int kInvalidSeparator = -103;
constexpr int kDataTypeError = -104;
constexpr int kParameterNotAllowed = -108;
constexpr int kMissingParameter = -109;
constexpr int kMnemonicTooLong = -112;
constexpr int kUndefinedHeader = -113;
constexpr int kHeaderSuffixOutOfRange = -114;
constexpr int kNumericDataError = -120;
constexpr int kExponentTooLarge = -123;
constexpr int kInvalidSuffix = -131;
constexpr int kCharacterDataTooLong = -144;
constexpr int kInvalidStringData = -151;
constexpr int kExecutionError = -200;
constexpr int kDataOutOfRange = -222;
constexpr int kTooMuchData = -223;
constexpr int kIllegalParameterValue = -224;
constexpr int kQueueOverflow = -350;
}  // namespace ScpiCode

/// The standard text of a code ("Undefined header"), or a generic one for
/// its class when the code is not in the table.
std::string ScpiErrorText(int code);

/// Thrown by a handler, or by an argument accessor, to refuse a command:
/// the code goes to the error queue, with `detail` after the text.
class ScpiError : public std::runtime_error {
public:
    explicit ScpiError(int code, const std::string& detail = "");
    int code() const { return code_; }
    const std::string& detail() const { return detail_; }

private:
    int code_;
    std::string detail_;
};

#endif  // VANTOR_SCPI_ERROR_H
