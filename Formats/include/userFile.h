// Reading a file the user picked: only a regular file, and no more of it
// than the caller can use, so that a pipe cannot hold the window and a
// device cannot fill the memory; with the reason in words a user knows.
#ifndef VANTOR_USER_FILE_H
#define VANTOR_USER_FILE_H

#include <cstddef>
#include <string>

/// Reads the whole regular file at `path` into `bytes` when it holds at most
/// `largest` bytes, and returns an empty string. Otherwise returns why, as a
/// sentence ("There is no such file."), `tooLarge` for a larger file, and
/// leaves `bytes` alone. Never waits on a pipe or reads a device.
std::string ReadUserFile(const std::string& path, std::size_t largest, const std::string& tooLarge,
                         std::string* bytes);

/// Why `bytes` is not UTF-8 text, naming the offset of the first byte that
/// is not ("not UTF-8 text: byte 12 (0xFF) …"); empty when it is.
std::string Utf8Fault(const std::string& bytes);

#endif  // VANTOR_USER_FILE_H
