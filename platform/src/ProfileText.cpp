/*
 * Splits profile text into lines, finds sections and keys among them, and edits single lines so
 * that joining them gives the rest back byte for byte. Reads and edits share one path: the first
 * section whose name matches, then the first matching key inside it, both compared trimmed and
 * without regard to case. The positions found hold only until a line is inserted or erased.
 */
#include "ProfileText.h"

#include "TextCase.h"

namespace platform {

namespace {

const std::string kByteOrderMark = "\xEF\xBB\xBF";

// The section name of a header line "[name]", or nullopt for any other line. A header
// without "]" runs to the end of the line.
std::optional<std::string> sectionName(const std::string& line)
{
    const std::string trimmed = trimBlanks(line);
    if (trimmed.empty() || trimmed.front() != '[')
        return std::nullopt;
    const size_t closing = trimmed.find(']');
    // In "[ab] x" the bracket is at 3, so two characters from 1 give "ab"; text after the bracket
    // is ignored.
    return trimBlanks(trimmed.substr(1, closing == std::string::npos ? std::string::npos : closing - 1));
}

bool splitKeyLine(const std::string& line, std::string& key, std::string& value)
{
    // Only the first "=" splits, so "a = b=c" gives key "a" and value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = trimBlanks(line.substr(0, equals));
    value = trimBlanks(line.substr(equals + 1));
    return true;
}

std::string withoutQuotes(const std::string& value)
{
    // The size test stops a lone quote from matching itself as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

ProfileText::ProfileText(const std::string& text)
{
    size_t start = 0;
    if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        byteOrderMark = kByteOrderMark;
        start = kByteOrderMark.size();
    }
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        Line line;
        if (end == std::string::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            line.text = text.substr(start, end - start);
            line.end = "\n";
            start = end + 1;
        }
        // A "\r" belongs to the line end only before "\n"; at the end of an unfinished last line
        // it stays in the text.
        if (!line.end.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r\n";
        }
        lines.push_back(std::move(line));
    }
    // The first line's ending decides for added lines; without one the default "\n" stays.
    if (!lines.empty() && !lines.front().end.empty())
        newLine = lines.front().end;
}

std::string ProfileText::text() const
{
    std::string out = byteOrderMark;
    for (const Line& line : lines)
        out += line.text + line.end;
    return out;
}

std::optional<ProfileText::Range> ProfileText::findSection(const std::string& section) const
{
    const std::string wanted = trimBlanks(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string> name = sectionName(lines[i].text);
        // A later section with the same name is never reached, so its keys stay hidden.
        if (!name || !equalsIgnoringCase(*name, wanted))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].text))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileText::findKey(const Range& range, const std::string& key) const
{
    const std::string wanted = trimBlanks(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        std::string name, value;
        // ";a=1" splits into the key ";a", so a commented-out line does not match "a".
        if (splitKeyLine(lines[i].text, name, value) && equalsIgnoringCase(name, wanted))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileText::value(const std::string& section, const std::string& key) const
{
    const std::optional<Range> range = findSection(section);
    const std::optional<size_t> index = range ? findKey(*range, key) : std::nullopt;
    if (!index)
        return std::nullopt;
    std::string name, value;
    // The result needs no check, as findKey has already split this line.
    splitKeyLine(lines[*index].text, name, value);
    return withoutQuotes(value);
}

void ProfileText::insertLine(size_t index, const std::string& text)
{
    // The line before gets a line end if it was the last line without one.
    if (index > 0 && lines[index - 1].end.empty())
        lines[index - 1].end = newLine;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), Line{text, newLine});
}

void ProfileText::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    const std::optional<Range> range = findSection(section);
    if (!range) {
        // A missing section goes at the end of the text, header first and then its key.
        insertLine(lines.size(), "[" + trimBlanks(section) + "]");
        insertLine(lines.size(), trimBlanks(key) + "=" + value);
        return;
    }
    if (const std::optional<size_t> index = findKey(*range, key)) {
        std::string name, oldValue;
        splitKeyLine(lines[*index].text, name, oldValue);
        // Keeps the key's spelling and the line end, but not the blanks: " Key = 1" set to 2
        // becomes "Key=2".
        lines[*index].text = name + "=" + value;
        return;
    }
    // After the section's last non-blank line, so blank lines between sections stay.
    size_t position = range->end;
    // With the header at 0, a key at 1 and a blank line at 2, position moves from 3 to 2 and the
    // new key lands before the blank. The lower bound keeps it below the header even when the
    // section holds only blank lines.
    while (position > range->header + 1 && trimBlanks(lines[position - 1].text).empty())
        --position;
    insertLine(position, trimBlanks(key) + "=" + value);
}

bool ProfileText::removeKey(const std::string& section, const std::string& key)
{
    const std::optional<Range> range = findSection(section);
    const std::optional<size_t> index = range ? findKey(*range, key) : std::nullopt;
    if (!index)
        return false;
    // Only the first match goes, so a duplicate further down in the section becomes the value that
    // is read. The header stays even when its section is now empty.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

}  // namespace platform
