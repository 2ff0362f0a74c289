// Test helper: builds a .glb in memory from a JSON document and binary views.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vaylo::scene3d::testing {

// Builds a .glb in memory: a JSON document plus a binary chunk, with the container's padding.
struct Glb {
    // Starts as an empty object; nlohmann creates the "bufferViews" and "accessors" arrays on
    // their first push_back.
    nlohmann::json doc = nlohmann::json::object();
    // Raw bytes of the only buffer, index 0. The tail may be unpadded until bytes() pads a copy.
    std::vector<std::uint8_t> bin;

    // Pads bin to a 4-byte boundary first, so every view starts aligned. In the sample model, 36
    // bytes of positions sit at 0, 24 bytes of UVs at 36, 6 bytes of indices at 60, and the next
    // view starts at 68.
    int addView(const void* data, size_t size) {
        while (bin.size() % 4)
            bin.push_back(0);
        const size_t offset = bin.size();
        const auto* p = static_cast<const std::uint8_t*>(data);
        bin.insert(bin.end(), p, p + size);
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
        return int(doc["bufferViews"].size()) - 1;
    }
    // The accessor covers its view from offset 0. count is in elements, not bytes, and the view
    // must be large enough for count times the element size.
    int addAccessor(int view, int componentType, size_t count, const char* type) {
        doc["accessors"].push_back({{"bufferView", view},
                                    {"componentType", componentType},
                                    {"count", count},
                                    {"type", type}});
        return int(doc["accessors"].size()) - 1;
    }

    // Works on a copy of doc, so calling bytes() leaves the builder unchanged and can be repeated.
    std::vector<std::uint8_t> bytes() const {
        nlohmann::json d = doc;
        // Declares a buffer sized to the current bin only when the caller has not set "buffers",
        // so tests can plant buffers of their own.
        if (!bin.empty() && !d.contains("buffers"))
            d["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
        std::string text = d.dump();
        while (text.size() % 4)
            text.push_back(' ');
        std::vector<std::uint8_t> binPadded = bin;
        while (binPadded.size() % 4)
            binPadded.push_back(0);
        std::vector<std::uint8_t> out;
        // Writes v little-endian, low byte first.
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(std::uint8_t(v >> (8 * i)));
        };
        // A 12-byte header, plus an 8-byte header for each chunk; the binary chunk is left out
        // entirely when bin is empty.
        const size_t total = 12 + 8 + text.size() + (binPadded.empty() ? 0 : 8 + binPadded.size());
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        // Container version 2, then the total length computed above.
        u32(2);
        u32(std::uint32_t(total));
        u32(std::uint32_t(text.size()));
        // Type word of the JSON chunk, which follows its length.
        u32(0x4E4F534A);
        out.insert(out.end(), text.begin(), text.end());
        if (!binPadded.empty()) {
            u32(std::uint32_t(binPadded.size()));
            // Type word of the binary chunk.
            u32(0x004E4942);
            out.insert(out.end(), binPadded.begin(), binPadded.end());
        }
        return out;
    }
};

}  // namespace vaylo::scene3d::testing
