/*
 * Parses JSON or CBOR through a SAX handler that passes each event on to nlohmann's DOM builder
 * and counts open containers, stopping the reader once the count passes maxDepth. Every entry
 * point goes through parseBounded, which turns a parse error, an escaped library exception or a
 * depth refusal into one discarded value.
 */
#include "toolkit/core/bounded_json.h"

#include <cstddef>
#include <string>

namespace vaylo {
namespace {

// Builds the value as nlohmann's own DOM reader does, but stops the reader as soon as a container
// opens past the cap, before it descends any further.
template <class Json>
class DepthLimitedSax {
public:
    // allow_exceptions is false, so the builder's parse_error returns false instead of throwing.
    DepthLimitedSax(Json& result, int maxDepth) : m_dom(result, false), m_maxDepth(maxDepth) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(typename Json::number_integer_t value) {
        return m_dom.number_integer(value);
    }
    bool number_unsigned(typename Json::number_unsigned_t value) {
        return m_dom.number_unsigned(value);
    }
    bool number_float(typename Json::number_float_t value, const typename Json::string_t& text) {
        return m_dom.number_float(value, text);
    }
    bool string(typename Json::string_t& value) { return m_dom.string(value); }
    bool binary(typename Json::binary_t& value) { return m_dom.binary(value); }
    // Depth is counted before the builder opens the container: with maxDepth 1, [] reaches depth 1
    // and passes, while [[]] reaches 2 and stops the reader.
    bool start_object(std::size_t size) { return enter() && m_dom.start_object(size); }
    bool key(typename Json::string_t& value) { return m_dom.key(value); }
    bool end_object() {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size) { return enter() && m_dom.start_array(size); }
    bool end_array() {
        --m_depth;
        return m_dom.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        m_failed = true;
        return m_dom.parse_error(position, token, error);
    }

    // Both are checked because a depth refusal sets only m_failed and leaves the builder unaware
    // of it.
    bool failed() const { return m_failed || m_dom.is_errored(); }

private:
    bool enter() {
        if (++m_depth > m_maxDepth) {
            m_failed = true;
            return false;
        }
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    int m_maxDepth;
    int m_depth = 0;
    bool m_failed = false;
};

template <class Json, class Input>
Json parseBounded(Input first, Input last, typename Json::input_format_t format, int maxDepth) {
    Json result;
    DepthLimitedSax<Json> sax(result, maxDepth);
    bool complete = false;
    try {
        // strict makes any input left after the top value an error.
        complete = Json::sax_parse(first, last, &sax, format, /*strict=*/true);
    } catch (const nlohmann::json::exception&) {
        complete = false;
    }
    // A discarded value is nlohmann's own marker, which callers test with is_discarded().
    if (!complete || sax.failed())
        return Json(Json::value_t::discarded);
    return result;
}

}  // namespace

nlohmann::json parseBoundedCbor(std::span<const std::uint8_t> bytes, int maxDepth) {
    return parseBounded<nlohmann::json>(bytes.begin(), bytes.end(),
                                        nlohmann::json::input_format_t::cbor, maxDepth);
}

nlohmann::json parseBoundedJson(std::string_view text, int maxDepth) {
    return parseBounded<nlohmann::json>(text.begin(), text.end(),
                                        nlohmann::json::input_format_t::json, maxDepth);
}

nlohmann::ordered_json parseBoundedOrderedJson(std::string_view text, int maxDepth) {
    return parseBounded<nlohmann::ordered_json>(
        text.begin(), text.end(), nlohmann::ordered_json::input_format_t::json, maxDepth);
}

}  // namespace vaylo
