// The status byte and the standard event status register with their enable
// masks, as *STB?, *ESR?, *ESE and *SRE read and set them.
#ifndef VANTOR_SCPI_STATUS_REGISTERS_H
#define VANTOR_SCPI_STATUS_REGISTERS_H

#include <cstdint>

namespace ScpiEvent {
constexpr std::uint8_t kOperationComplete = 0x01;
constexpr std::uint8_t kQueryError = 0x04;
constexpr std::uint8_t kDeviceError = 0x08;
constexpr std::uint8_t kExecutionError = 0x10;
constexpr std::uint8_t kCommandError = 0x20;
}  // namespace ScpiEvent

namespace ScpiStatusBit {
constexpr std::uint8_t kErrorAvailable = 0x04;
constexpr std::uint8_t kMessageAvailable = 0x10;
constexpr std::uint8_t kEventSummary = 0x20;
constexpr std::uint8_t kMasterSummary = 0x40;
}  // namespace ScpiStatusBit

class ScpiStatusRegisters {
public:
    void Raise(std::uint8_t events) { events_ |= events; }
    /// The event bit an error's class sets: -1xx command, -2xx execution,
    /// -4xx query, any other device-specific.
    void RaiseForError(int code);
    /// Reading the event register clears it.
    std::uint8_t TakeEvents();
    std::uint8_t events() const { return events_; }
    void ClearEvents() { events_ = 0; }

    void SetEventEnable(std::uint8_t mask) { eventEnable_ = mask; }
    std::uint8_t eventEnable() const { return eventEnable_; }
    /// The master summary bit cannot be enabled: it summarises the others.
    void SetServiceEnable(std::uint8_t mask) { serviceEnable_ = mask & ~ScpiStatusBit::kMasterSummary; }
    std::uint8_t serviceEnable() const { return serviceEnable_; }

    std::uint8_t StatusByte(bool errorAvailable, bool messageAvailable) const;

private:
    std::uint8_t events_ = 0;
    std::uint8_t eventEnable_ = 0;
    std::uint8_t serviceEnable_ = 0;
};

#endif  // VANTOR_SCPI_STATUS_REGISTERS_H
