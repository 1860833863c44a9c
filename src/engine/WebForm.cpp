/*
 * Collects the parts of a form and encodes them on demand in one of two ways. hasFileParts makes
 * the choice for both data and headers: a single file part turns the whole form, its text fields
 * too, into multipart. Each content is checked against the boundary before it is stored, and a
 * clash draws a new boundary. So data and headers fit together only when no part is added between
 * the two calls.
 */
#include "engine/WebForm.h"

#include <algorithm>
#include <random>

namespace Orvel {

namespace {

constexpr size_t kBoundaryLength = 40;

std::string RandomBoundary() {
    static constexpr char kAlphabet[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937 random(seed());
    // sizeof counts the closing zero as well: 63 for 62 characters, so the last index to pick is
    // 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string boundary(kBoundaryLength, '0');
    for (char& c : boundary) c = kAlphabet[pick(random)];
    return boundary;
}

// Names and file names sit inside a quoted header parameter: a quote or a
// line break would end it and let the name write headers of its own.
std::string QuotedParameter(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

std::string FormEscape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, because a byte above 0x7F held in a signed char would give a negative index into
    // kHex. "a&b c" becomes "a%26b+c": '&' is 0x26, so its two halves pick '2' and '6'.
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

WebForm::WebForm() : boundary_(RandomBoundary()) {}

void WebForm::AddField(std::string name, std::string value) {
    // Must come before the push, which moves the value away.
    RenewBoundaryIfContained(value);
    parts_.push_back({std::move(name), std::move(value), false, {}, {}});
}

void WebForm::AddBinaryData(std::string fieldName, std::vector<uint8_t> contents,
                            std::string fileName, std::string mimeType) {
    std::string content(contents.begin(), contents.end());
    RenewBoundaryIfContained(content);
    if (mimeType.empty()) mimeType = "application/octet-stream";
    parts_.push_back(
        {std::move(fieldName), std::move(content), true, std::move(fileName), std::move(mimeType)});
}

bool WebForm::hasFileParts() const {
    return std::any_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.isFile; });
}

void WebForm::RenewBoundaryIfContained(const std::string& content) {
    const auto contained = [this](const std::string& text) {
        return text.find(boundary_) != std::string::npos;
    };
    if (!contained(content)) return;
    // The new content is not in parts_ yet, so it is tested beside the stored ones; a draw that
    // clashes with either is thrown away.
    do {
        boundary_ = RandomBoundary();
    } while (contained(content) || std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) {
                 return contained(p.content);
             }));
}

std::string WebForm::data() const {
    return hasFileParts() ? Multipart() : UrlEncoded();
}

WebForm::Headers WebForm::headers() const {
    if (hasFileParts()) return {{"Content-Type", "multipart/form-data; boundary=" + boundary_}};
    return {{"Content-Type", "application/x-www-form-urlencoded"}};
}

std::string WebForm::Multipart() const {
    std::string out;
    for (const Part& part : parts_) {
        out += "--" + boundary_ + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + QuotedParameter(part.name) + "\"";
        if (part.isFile) {
            out += "; filename=\"" + QuotedParameter(part.fileName) + "\"\r\n";
            out += "Content-Type: " + QuotedParameter(part.mimeType) + "\r\n";
        } else {
            out += "\r\nContent-Type: text/plain; charset=utf-8\r\n";
        }
        out += "\r\n";
        out += part.content;
        // This line break belongs to the delimiter that follows, not to the content, so contents
        // need no line end of their own.
        out += "\r\n";
    }
    out += "--" + boundary_ + "--\r\n";
    return out;
}

std::string WebForm::UrlEncoded() const {
    std::string out;
    for (const Part& part : parts_) {
        // Even a field with an empty name and value writes "=", so out is empty only before the
        // first field.
        if (!out.empty()) out += '&';
        out += FormEscape(part.name) + "=" + FormEscape(part.content);
    }
    return out;
}

}  // namespace Orvel
