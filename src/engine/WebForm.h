#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A form to post: text fields and file parts, in the order added. A form
// with file parts is sent as multipart/form-data with a boundary of its own;
// one with text fields only as application/x-www-form-urlencoded.
//
//     Orvel::WebForm form;
//     form.AddBinaryData("body", png, "", "image/png");
//     auto request = Orvel::WebRequest::Post(url, form);
namespace Orvel {

class WebForm {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    WebForm();

    void AddField(std::string name, std::string value);
    // An empty mimeType is sent as "application/octet-stream"; an empty
    // fileName as filename="".
    void AddBinaryData(std::string fieldName, std::vector<uint8_t> contents,
                       std::string fileName = {}, std::string mimeType = {});

    bool empty() const { return parts_.empty(); }
    bool hasFileParts() const;
    const std::string& boundary() const { return boundary_; }

    // The encoded body and the "Content-Type" header that goes with it.
    std::string data() const;
    Headers headers() const;

private:
    struct Part {
        std::string name;
        std::string content;
        bool isFile = false;
        std::string fileName;
        std::string mimeType;
    };

    std::string Multipart() const;
    std::string UrlEncoded() const;
    // A boundary that none of the parts contains.
    void RenewBoundaryIfContained(const std::string& content);

    std::vector<Part> parts_;
    std::string boundary_;
};

}  // namespace Orvel
