/*
 * Converts between the registry tree and the text of its file. formatRegistry writes the header
 * line, a comment line, and then each key as a bracketed section followed by its values.
 * parseRegistry hands the text to Parser, which walks it line by line and builds a fresh Node
 * tree. Texts in the tree are Windows-1252 bytes, while the file holds UTF-8 with backslash
 * escapes, so escape and unescaped have to stay each other's inverse. Any line that does not fit
 * the format throws RegistryError naming the file and the line.
 */
#include "registry_format.h"

#include <cstdio>
#include <optional>

#include "zettory/platform/text.h"

namespace zt::platform::registry_detail {

using namespace zt::text::literals;

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

// Bytes that have no visible character of their own: the control bytes and
// the five bytes that Windows-1252 leaves without a character.
bool needsHexEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Characters listed in delimiters would end the surrounding quoted name or bracketed path, so they
// get a backslash. Bytes from 0x80 up are converted one at a time from Windows-1252 to UTF-8. For
// example, a tab becomes \t, the byte 0x1B becomes \x1b, and a double quote inside a value becomes
// \".
std::string escape(std::string_view bytes, std::string_view delimiters) {
    std::string out;
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\0': out += "\\0"; continue;
        default: break;
        }
        if (delimiters.find(ch) != std::string_view::npos) {
            out += '\\';
            out += ch;
        } else if (needsHexEscape(c)) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else if (c < 0x80) {
            out += ch;
        } else {
            out += zt::text::toUtf8(std::string_view(&ch, 1));
        }
    }
    return out;
}

// Joins the bytes as two lowercase hex digits each, separated by commas. For example, 0x01 0xAB
// gives "01,ab". Four chars of buffer fit the comma, two digits and the terminating NUL.
std::string hexBytes(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%s%02x", out.empty() ? "" : ",", static_cast<unsigned char>(ch));
        out += buf;
    }
    return out;
}

// A Dword is written as eight hex digits, so 255 gives dword:000000ff. An Other value of type 3 is
// written as hex:, and any other type as hex(N): with N in hex, so type 7 gives hex(7):. The final
// return is reached only for a type outside the four cases.
std::string formatData(const RegValue& v) {
    char buf[32];
    switch (v.type) {
    case RegType::String: return "\"" + escape(v.text, "\"") + "\"";
    case RegType::ExpandString: return "str(2):\"" + escape(v.text, "\"") + "\"";
    case RegType::Dword:
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.dword));
        return buf;
    case RegType::Other:
        if (v.otherType == 3) return "hex:" + hexBytes(v.raw);
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.otherType));
        return buf + hexBytes(v.raw);
    }
    return {};
}

// Recurses once per level of the tree, which no path may make deeper than
// kMaxKeyDepth.
void formatKey(const Node& node, const std::string& path, std::string& out) {
    // The root, whose path is empty, gets a section only when it holds values. Every other key
    // gets one even when it has no values, so empty keys survive a round trip. The backslash
    // joining the path is escaped too, so child B under A appears in the file as [A\\B].
    if (!path.empty() || node.values.size() != 0) {
        out += "\n[" + escape(path, "[]") + "]\n";
        node.values.forEach([&](const NamedValue& v) {
            out += v.name.empty() ? std::string("@") : "\"" + escape(v.name, "\"") + "\"";
            out += "=" + formatData(v.value) + "\n";
        });
    }
    node.children.forEach(
        [&](const Node& child) { formatKey(child, path.empty() ? child.name : path + "\\" + child.name, out); });
}

// Reads the file line by line; every complaint names the file and the line.
class Parser {
public:
    Parser(std::string_view text, const std::string& fileName) : text_(text), fileName_(fileName) {}

    // Lines that are blank or begin with ; or # are skipped. A section line that repeats a path
    // reopens the same key. A value that repeats a name in its key replaces the earlier one, so
    // the last line wins.
    Node run() {
        Node root;
        if (!nextLine() || trimmed(line_) != kHeader) fail();
        // Valid until the next section line: only those add keys.
        Node* section = nullptr;
        while (nextLine()) {
            pos_ = 0;
            skipBlanks();
            if (pos_ == line_.size() || line_[pos_] == ';' || line_[pos_] == '#') continue;
            if (line_[pos_] == '[') {
                ++pos_;
                std::string path = unescaped(']');
                // What follows the name (Wine keeps a time stamp there) is not ours.
                section = &ensure(root, splitKeyPath(path));
                continue;
            }
            // A value line before the first section line has no key to go into.
            if (!section) fail();
            std::string name;
            if (line_[pos_] == '@') ++pos_;
            else if (line_[pos_] == '"') { ++pos_; name = unescaped('"'); }
            else fail();
            expect("=");
            RegValue value = data();
            skipBlanks();
            // Anything left after the data, other than blanks, fails the line. For example, a
            // dword with nine hex digits leaves its ninth digit here.
            if (pos_ != line_.size()) fail();
            if (NamedValue* existing = section->values.find(name)) existing->value = value;
            else section->values.add({name, value});
        }
        return root;
    }

private:
    [[noreturn]] void fail() const {
        throw RegistryError("Die Registrierungsdatei "_w + fileName_ + " ist beschädigt (Zeile "_w +
                            std::to_string(lineNo_) + ").");
    }

    static std::string_view trimmed(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    }

    // A trailing \r is dropped, so CRLF files read the same as LF files. Text that ends in \n
    // yields no extra empty line, because next_ then reaches the end of the text. lineNo_ counts
    // from 1 for the header.
    bool nextLine() {
        if (next_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', next_);
        if (end == std::string_view::npos) end = text_.size();
        line_ = std::string(text_.substr(next_, end - next_));
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        next_ = end + 1;
        ++lineNo_;
        return true;
    }

    void skipBlanks() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    }

    bool take(std::string_view word) {
        if (line_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }

    void expect(std::string_view word) {
        if (!take(word)) fail();
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Hex digits at pos_, at most maxDigits of them, at least one.
    std::uint32_t hexNumber(std::size_t maxDigits) {
        std::uint32_t n = 0;
        std::size_t count = 0;
        while (count < maxDigits && pos_ < line_.size() && hexDigit(line_[pos_]) >= 0) {
            n = n * 16 + static_cast<std::uint32_t>(hexDigit(line_[pos_++]));
            ++count;
        }
        if (count == 0) fail();
        return n;
    }

    // The Windows-1252 bytes of an escaped text up to its closing delimiter.
    std::string unescaped(char close) {
        std::string out;
        std::string run;  // UTF-8 between escapes
        auto flush = [&] {
            auto bytes = zt::text::fromUtf8(run);
            if (!bytes) fail();
            out += *bytes;
            run.clear();
        };
        while (true) {
            if (pos_ >= line_.size()) fail();
            char c = line_[pos_++];
            if (c == close) break;
            if (c != '\\') { run += c; continue; }
            flush();
            if (pos_ >= line_.size()) fail();
            char e = line_[pos_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'x': out += static_cast<char>(hexNumber(2)); break;
            default:
                if (static_cast<unsigned char>(e) < 0x20 || static_cast<unsigned char>(e) >= 0x7F) fail();
                out += e;
            }
        }
        flush();
        return out;
    }

    // A path deeper than the registry allows is refused like any other
    // damage of the file.
    std::vector<std::string> splitKeyPath(const std::string& path) {
        try {
            return splitPath(path);
        } catch (const RegistryError&) {
            fail();
        }
    }

    // "aa,bb,..." possibly continued over lines ending in a backslash.
    std::string hexList() {
        std::string bytes;
        while (true) {
            skipBlanks();
            if (pos_ == line_.size()) break;
            if (line_[pos_] == '\\' && trimmed(std::string_view(line_).substr(pos_ + 1)).empty()) {
                if (!nextLine()) fail();
                pos_ = 0;
                continue;
            }
            bytes += static_cast<char>(hexNumber(2));
            skipBlanks();
            if (pos_ < line_.size() && line_[pos_] == ',') ++pos_;
            else if (pos_ < line_.size() && line_[pos_] != '\\') fail();
        }
        return bytes;
    }

    // str(1) and str(2) map back to String and ExpandString, so both spellings read alike. Any
    // other str kind keeps its unescaped text as the raw bytes of an Other value.
    RegValue data() {
        RegValue v;
        if (take("\"")) {
            v.type = RegType::String;
            v.text = unescaped('"');
        } else if (take("str(")) {
            std::uint32_t kind = hexNumber(8);
            expect("):\"");
            std::string text = unescaped('"');
            if (kind == 1 || kind == 2) {
                v.type = kind == 1 ? RegType::String : RegType::ExpandString;
                v.text = std::move(text);
            } else {
                v.type = RegType::Other;
                v.otherType = kind;
                v.raw = std::move(text);
            }
        } else if (take("dword:")) {
            v.type = RegType::Dword;
            v.dword = hexNumber(8);
        } else if (take("hex:")) {
            v.type = RegType::Other;
            v.otherType = 3;
            v.raw = hexList();
        } else if (take("hex(")) {
            v.type = RegType::Other;
            v.otherType = hexNumber(8);
            expect("):");
            v.raw = hexList();
        } else {
            fail();
        }
        return v;
    }

    std::string_view text_;
    // Held by reference, so the Parser must not outlive the caller's name. parseRegistry uses it
    // only within one call.
    const std::string& fileName_;
    std::size_t next_ = 0;
    std::string line_;
    std::size_t pos_ = 0;
    int lineNo_ = 0;
};

}  // namespace

std::string formatRegistry(const Node& root) {
    std::string out(kHeader);
    out += "\n;; All keys relative to \\\\User\n";
    formatKey(root, "", out);
    return out;
}

Node parseRegistry(std::string_view utf8, const std::string& fileName) {
    return Parser(utf8, fileName).run();
}

}  // namespace zt::platform::registry_detail
