// The one error an output throws: a data file that was asked for and could not be written.
#pragma once

#include <stdexcept>
#include <string>

// A data file that was asked for and could not be written; `fileName` names it.
class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string& fileName)
        : std::runtime_error("could not write \"" + fileName + "\""), fileName(fileName) {}
    std::string fileName;
};
