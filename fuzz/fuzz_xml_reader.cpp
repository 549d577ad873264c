// Feeds arbitrary bytes to XmlReader. Besides the sanitizers' checks, it reads each input
// through two window sizes and aborts when the nodes differ, or when the reader ends with an
// error code it does not define.

#include "io/XmlReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string readAll(const std::string& input, std::size_t window)
{
    XmlReader reader(input, window);
    std::string trace;
    reader.skipProlog();
    while (reader.next()) {
        const std::string& text = reader.nodeText();
        const int quotes = static_cast<int>(
            std::count(text.begin(), text.begin() + std::min(text.find('>'), text.size()), '"'));
        trace += std::to_string(reader.flags()) + '|' + reader.elementName() + '|' + text + '|';
        for (int i = -1; i <= quotes / 2 + 1; ++i)
            trace += reader.attributeName(i) + '=' + reader.attributeValue(i) + '|';
        trace += '\n';
    }
    const int error = reader.errorCode();
    if (error != 0 && (error < 16 || error > 19))
        std::abort();
    if (reader.next())  // reading stays stopped
        std::abort();
    return trace + "error " + std::to_string(error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the small window; the rest is the text.
    const std::size_t window = 1 + data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (readAll(input, window) != readAll(input, 4096))
        std::abort();
    return 0;
}
