#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The text of a private-profile file as lines, edited without touching the lines it does
// not change (their bytes, line ends and order stay as they are).
class ProfileText {
public:
    explicit ProfileText(const std::string& text);
    std::string text() const;

    // The value of the first matching key in the first matching section, trimmed, with
    // one pair of enclosing quotes removed.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    // False when there was no such key.
    bool removeKey(const std::string& section, const std::string& key);

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\n", "\r\n" or "" for a last line without one
    };
    struct Range {
        size_t header;  // index of the section's header line
        size_t end;     // one past its last line
    };

    std::optional<Range> findSection(const std::string& section) const;
    std::optional<size_t> findKey(const Range& range, const std::string& key) const;
    void insertLine(size_t index, const std::string& text);

    std::string byteOrderMark;  // a UTF-8 mark before the first line, kept as it was
    std::vector<Line> lines;
    std::string newLine = "\n";  // line end for added lines: the file's own
};

}  // namespace platform
