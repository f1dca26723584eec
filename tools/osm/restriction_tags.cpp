/*
 * Splits a relation's plain and conditional values into rules and accepts them only as a set: a
 * single malformed part or unknown value fails the whole relation. On failure the vector may
 * already hold some rules, so the caller has to disregard it.
 */
#include "restriction_tags.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace velmora_osm
{

namespace
{

const char *const known_values[] = {
    "no_left_turn", "no_right_turn",  "no_straight_on",  "no_u_turn",        "no_entry",
    "no_exit",      "only_left_turn", "only_right_turn", "only_straight_on", "only_u_turn",
};

std::string trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

bool is_only(const std::string &value)
{
    return value.compare(0, 5, "only_") == 0;
}

// ';' separates the conditional parts outside parentheses.
bool read_rules(const RestrictionRelation &relation, std::vector<RestrictionRule> *rules)
{
    if (!relation.restriction.empty())
        rules->push_back({trimmed(relation.restriction), {}, false});
    const std::string &text = relation.conditional;
    size_t start = 0;
    int depth = 0;
    // i runs one past the last character so that the end of the text closes the last part. The
    // check for empty text keeps a relation without a conditional value from failing as a part
    // without '@'.
    for (size_t i = 0; !text.empty() && i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] == '(')
            ++depth;
        if (i < text.size() && text[i] == ')')
            --depth;
        // In "no_left_turn @ (Mo-Fr 07:00-09:00; Sa 08:00-12:00); no_u_turn @ wet" the first ';'
        // is at depth 1 and stays in the condition; the second, at depth 0, splits, which gives
        // two rules.
        if (i < text.size() && (text[i] != ';' || depth > 0))
            continue;
        std::string_view part(text.data() + start, i - start);
        start = i + 1;
        size_t at = part.find('@');
        if (at == std::string_view::npos)
            return false;
        RestrictionRule rule{trimmed(part.substr(0, at)), trimmed(part.substr(at + 1)), true};
        // Without this, "no_u_turn @" would become a conditional rule with no condition to test.
        if (rule.condition.empty())
            return false;
        rules->push_back(std::move(rule));
    }
    for (const RestrictionRule &rule : *rules)
    {
        if (std::none_of(std::begin(known_values), std::end(known_values),
                         [&](const char *known) { return rule.value == known; }))
        {
            return false;
        }
    }
    return !rules->empty();
}

}  // namespace velmora_osm
