// The one error an output throws: a data file that was asked for and could not be written.
#pragma once

#include <stdexcept>
#include <string>

namespace bt {

// A data file that was asked for and could not be written; `fileName` names it.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string& fileName)
        : std::runtime_error("could not write \"" + fileName + "\""), fileName(fileName) {}
    // A failure whose console line is `consoleLine` rather than "Error: " and the message.
    OutputError(const std::string& fileName, const std::string& message, const std::string& consoleLine)
        : std::runtime_error(message), fileName(fileName), consoleLine_(consoleLine) {}

    // The one line the driver writes for the failure.
    std::string consoleLine() const { return consoleLine_.empty() ? "Error: " + std::string(what()) : consoleLine_; }

    std::string fileName;

private:
    std::string consoleLine_;
};

} // namespace bt
