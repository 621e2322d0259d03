#pragma once

// What the stand-in camera libraries of the tests read and produce: a clip is
// a small text file of "key=value" lines that the test writes, and pictures
// and samples follow fixed patterns that the tests compute independently of
// the code under test.

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace FakeClip {

//! The clip's lines in file order, and a map of them.
struct Description
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::map<std::string, std::string> values;

    bool has(const std::string &key) const { return values.count(key) != 0; }
    std::string text(const std::string &key, const std::string &fallback = std::string()) const
    {
        const auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    long long number(const std::string &key, long long fallback = 0) const
    {
        const auto it = values.find(key);
        return it == values.end() ? fallback : std::stoll(it->second, nullptr, 0);
    }
};

//! False when the file cannot be read or is not a fake clip (first line "fake-clip").
inline bool read(const char *path, Description &description)
{
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line) || line != "fake-clip")
        return false;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        description.lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        description.values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return true;
}

//! One byte of a picture: channel c of pixel (x, y) of a frame.
inline uint8_t pixel(uint64_t frame, uint32_t x, uint32_t y, uint32_t channel)
{
    return uint8_t(frame * 37 + x * 3 + y * 7 + channel * 64);
}

//! One audio sample of a channel at a sample frame, as a 32-bit value.
inline int32_t sample(uint64_t frame, uint32_t channel)
{
    return int32_t(uint32_t(frame * 16 + channel) << 8);
}

} // namespace FakeClip
