/*
 * Turns a JSON table description into the bytes of a table file and puts them in place.
 * WriteTableFile parses and encodes in memory before WriteFileAtomically touches the disk, so a
 * bad description changes nothing there.
 */
#include "TableCommand.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "TableWriter.h"

namespace Tools {

namespace {

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Written beside the target and renamed over it, so a failed write never
// leaves a half table where a good one was.
void WriteFileAtomically(const std::filesystem::path& out, const std::vector<uint8_t>& bytes) {
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
    std::filesystem::path temp = out;
    // Added to the whole name, so the temporary file stays in the target's folder and the rename
    // does not cross file systems.
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // Stream errors stick, so this one test also catches a file that did not open or a write
        // that failed.
        if (!file.flush()) {
            file.close();
            std::filesystem::remove(temp);
            throw std::runtime_error("cannot write " + out.string());
        }
    }
    std::filesystem::rename(temp, out);
}

}  // namespace

TableReport WriteTableFile(const std::filesystem::path& source, const std::filesystem::path& out) {
    const TableDescription description = TableWriter::Parse(ReadText(source));
    const std::vector<uint8_t> bytes = TableWriter::Write(description);
    WriteFileAtomically(out, bytes);
    return {description.rows.size(), description.fields.size(), bytes.size()};
}

}  // namespace Tools
