/*
 * city_restrictions.cpp
 *
 * Turn restriction relations of every kind: no_* and only_* via a node
 * (no_entry and no_exit with several from or to ways), via one, two and
 * five ways (the via ways listed in any order), conditional,
 * mode-specific and with except=, and a few broken ones of each kind a
 * loader must skip.  They are planned before the streets are split into
 * ways, so that their from, via and to ways end where they must; and
 * made once the ways have ids.  Also the bus routes.
 */
#include "city_builder.h"

#include <algorithm>

namespace
{

// The name also steers plan_one_restriction: the prefixes "via " and "broken: " choose a branch,
// and other names become the restriction value itself. Weights are relative and need not add up to
// 100.
struct Kind
{
    const char *name;
    double weight;
};

/* Shares of real restriction data, roughly: most forbid a left turn at
 * a crossing, a tenth are u-turn bans over a short connecting way. */
const Kind kKinds[] = {{"no_left_turn", 24},
                       {"no_right_turn", 11},
                       {"no_straight_on", 6},
                       {"no_u_turn", 7},
                       {"only_straight_on", 8},
                       {"only_right_turn", 6},
                       {"only_left_turn", 4},
                       {"only_u_turn", 0.5},
                       {"no_entry", 2},
                       {"no_exit", 2},
                       {"via 1 way", 11},
                       {"via 2 ways", 2},
                       {"via 5 ways", 0.3},
                       {"broken: missing member", 0.8},
                       {"broken: no via", 0.4},
                       {"broken: to-way not at the via node", 0.5},
                       {"broken: from-way passes the via node", 0.5},
                       {"broken: unknown value", 0.4},
                       {"broken: via ways not connected", 0.3},
                       {"broken: from member is a node", 0.2}};

/* Tagging variants; the first valid relations take each in turn. */
const char *const kVariants[] = {"restriction:conditional",
                                 "restriction:hgv",
                                 "restriction:bicycle",
                                 "restriction:motorcar",
                                 "restriction:motor_vehicle",
                                 "restriction:vehicle",
                                 "restriction:motorcar:conditional",
                                 "except=bicycle",
                                 "except=psv;bicycle",
                                 "except=motorcar",
                                 "except=delivery"};

// Put in parentheses after the value, as in "no_left_turn @ (22:00-06:00)". The draws in
// emit_restriction use the literal lengths 3 and 4, so they must change along with these two
// arrays.
const char *const kConditions[] = {"Mo-Fr 07:00-19:00", "22:00-06:00", "Mo-Sa 06:00-20:00"};
const char *const kUnknownValues[] = {"no_turn_on_red", "give_way", "yes", "no_left"};

// Traffic that comes in through an arm heads for the opposite one: in from 0 (east), it heads for
// 2 (west).
int heading_from(int arm)
{
    return (arm + 2) % 4;
}

// Searching backwards from position 0 tests the start of the string alone.
bool starts_with(const std::string &s, const char *prefix)
{
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

// Has to run before make_streets, because the boundaries and segment flags set here decide where
// make_line splits ways and which tags they get.
void CityBuilder::plan_restrictions()
{
    // 1.2 percent of the requested ways, rounded down: 100000 ways give a target of 1200. The
    // first pass, one of each kind, may already exceed a small target.
    const auto target = static_cast<size_t>(static_cast<double>(options_.ways) * 0.012);
    double total = 0;
    for (const Kind &k : kKinds)
        total += k.weight;
    /* One of each kind first, so that even a small city has them all. */
    for (const Kind &k : kKinds)
        for (int attempt = 0; attempt < 100 && !plan_one_restriction(k.name); attempt++)
        {
        }
    // The failure limit ends the loop when a small grid has no more free crossings to offer.
    for (size_t failures = 0; plans_.size() < target && failures < 100 * target + 100;)
    {
        double r = restriction_rng_.unit() * total;
        const Kind *kind = &kKinds[0];
        // Weighted choice by subtraction: r = 30 is not below 24, leaves 6, and 6 < 11 picks
        // no_right_turn. Since kind is set before the test, a rounding remainder at the end falls
        // to the last entry.
        for (const Kind &k : kKinds)
        {
            kind = &k;
            if (r < k.weight)
                break;
            r -= k.weight;
        }
        if (!plan_one_restriction(kind->name))
            failures++;
    }
}

// Returns false when the random crossing does not suit the kind. Every failure return comes before
// the first change to the shared arrays, so a failed attempt costs random draws and nothing else,
// and the caller can simply try again.
bool CityBuilder::plan_one_restriction(const std::string &kind)
{
    RandomStream &rng = restriction_rng_;
    // The kNone test must come first, as the others use x as an index. Refusing used crossings
    // keeps two plans from asking for different boundaries at the same place.
    auto free_crossing = [&](uint32_t x) {
        return x != kNone && interior(x, 2) && !roundabout_[x] && !used_[x];
    };
    PlannedRestriction plan;
    // Eight is the length of "broken: ".
    plan.broken = starts_with(kind, "broken: ") ? kind.substr(8) : "";

    if (starts_with(kind, "via ") || plan.broken == "via ways not connected")
    {
        // The fifth character is the digit: "via 5 ways" gives 5. This works for a single digit
        // only. The unconnected kind starts from one proper via way, and emit_restriction adds the
        // stray one.
        const int via_ways = plan.broken.empty() ? kind[4] - '0' : 1;
        // Chains run east (0) or north (1), never west or south; emit_restriction relies on this
        // to find the direction again.
        const int d = static_cast<int>(rng.below(2));
        uint32_t x = at(static_cast<int>(rng.below(side_)), static_cast<int>(rng.below(side_)));
        // One crossing more than there are via ways: two via ways need a chain of three. Every
        // crossing but the last must also have an arm leading on.
        for (int k = 0; k <= via_ways; k++)
        {
            if (!free_crossing(x) || (k < via_ways && !arm_exists(x, d)))
                return false;
            plan.chain.push_back(x);
            x = k < via_ways ? neighbour(x, d) : kNone;
        }
        const double v = rng.unit();
        int from = 0, to = 0;
        if (v < 0.7)
        {
            plan.value = "no_u_turn";
            // From and to lie on the same side of the via ways. With d = 0 and arm 1, traffic
            // comes down from the north, goes east and turns back north.
            from = to = (d + (rng.chance(0.5) ? 1 : 3)) % 4;
        }
        else if (v < 0.9)
        {
            // With d = 0, from is the south arm and to is the north arm, so the last turn, from
            // east to north, is the left turn that is banned.
            plan.value = "no_left_turn";
            from = (d + 3) % 4;
            to = (d + 1) % 4;
        }
        else
        {
            plan.value = "only_straight_on";
            from = (d + (rng.chance(0.5) ? 1 : 3)) % 4;
            to = d;
        }
        // The loop above checked the arms along the chain; the side arms at its two ends are
        // checked here, before anything is marked.
        if (!arm_exists(plan.chain.front(), from) || !arm_exists(plan.chain.back(), to))
            return false;
        plan.shape = PlannedRestriction::kViaWays;
        plan.from_arms = {static_cast<uint8_t>(from)};
        plan.to_arms = {static_cast<uint8_t>(to)};
        for (size_t k = 0; k + 1 < plan.chain.size(); k++)
        {
            // The via segments are marked here, the from and to segments at the end of the method.
            // The restricted flag makes tag_street leave out one-way and access tags.
            const uint32_t segment = arm_segment(plan.chain[k], d);
            seg_no_attach_[segment] = 1;
            seg_restricted_[segment] = 1;
        }
    }
    else
    {
        const uint32_t x = at(static_cast<int>(rng.below(side_)), static_cast<int>(rng.below(side_)));
        if (!free_crossing(x))
            return false;
        plan.shape = PlannedRestriction::kViaNode;
        plan.chain = {x};
        std::vector<uint8_t> arms;
        for (int arm = 0; arm < 4; arm++)
            if (arm_exists(x, arm))
                arms.push_back(static_cast<uint8_t>(arm));
        // Two arms would be a bend or a dead straight road, with no real choice of turn.
        if (arms.size() < 3)
            return false;
        // Arm a is where traffic comes in, except for no_entry, where it is the single way out.
        // Arm h lies straight across from it.
        const int a = arms[rng.below(static_cast<uint32_t>(arms.size()))];
        const int h = heading_from(a);
        if (plan.broken == "from-way passes the via node")
        {
            /* The from way runs along the row through x, which stays one way there. */
            if (!arm_exists(x, 0) || !arm_exists(x, 2))
                return false;
            // The from way comes in from the east, heading west, so the south arm (3) is a left
            // turn and the north arm (1) a right turn.
            const int to = rng.chance(0.5) ? 1 : 3;
            if (!arm_exists(x, to))
                return false;
            plan.value = to == 3 ? "no_left_turn" : "no_right_turn";
            plan.from_arms = {0};
            plan.to_arms = {static_cast<uint8_t>(to)};
            // The row must not split at x, or the from way would end there and the relation would
            // be valid. The column must split, so that the to way still ends at x. The common code
            // below would force both, hence the early return.
            row_boundary_[x] = kNoBoundary;
            col_boundary_[x] = kForcedBoundary;
            used_[x] = 1;
            for (int arm : {0, 2, to})
                seg_restricted_[arm_segment(x, arm)] = 1;
            plans_.push_back(plan);
            count("restriction " + kind);
            return true;
        }
        if (kind == "no_entry" || kind == "no_exit")
        {
            plan.value = kind;
            // With arms 0, 1, 2 and a = 1, no_entry gets from {0, 2} and to {1}, while no_exit
            // gets from {1} and to {0, 2}.
            for (uint8_t arm : arms)
                if (arm != a)
                    (kind == "no_entry" ? plan.from_arms : plan.to_arms).push_back(arm);
            (kind == "no_entry" ? plan.to_arms : plan.from_arms) = {static_cast<uint8_t>(a)};
        }
        else
        {
            // The remaining broken kinds are built as ordinary left-turn bans; emit_restriction
            // then spoils one thing in them.
            plan.value = plan.broken.empty() ? kind : "no_left_turn";
            // Arms count counterclockwise, so left is one further than straight on and right is
            // three further. In from the south (a = 3, h = 1), left is 2 (west) and right is 0
            // (east).
            int b = h;
            if (plan.value.find("left") != std::string::npos)
                b = (h + 1) % 4;
            else if (plan.value.find("right") != std::string::npos)
                b = (h + 3) % 4;
            else if (plan.value.find("u_turn") != std::string::npos)
                b = a;
            if (!arm_exists(x, b))
                return false;
            plan.from_arms = {static_cast<uint8_t>(a)};
            plan.to_arms = {static_cast<uint8_t>(b)};
        }
    }
    // Splitting both lines at each crossing of the chain makes the from and to ways end there, and
    // makes every via way exactly one segment long.
    for (uint32_t x : plan.chain)
    {
        used_[x] = 1;
        row_boundary_[x] = col_boundary_[x] = kForcedBoundary;
    }
    for (uint8_t arm : plan.from_arms)
        seg_restricted_[arm_segment(plan.chain.front(), arm)] = 1;
    for (uint8_t arm : plan.to_arms)
        seg_restricted_[arm_segment(plan.chain.back(), arm)] = 1;
    plans_.push_back(plan);
    count("restriction " + kind);
    return true;
}

// Needs the streets and the way ids to be made first: it reads seg_way_, street_ways_, node_of_
// and the sorted way order.
void CityBuilder::make_restrictions()
{
    for (const PlannedRestriction &plan : plans_)
        emit_restriction(plan);
}

// Turns the arms of a plan into member records, then appends members and tags to the open relation
// and closes it. The from arms belong to the first crossing of the chain, the to arms to the last;
// with a via node both are the same crossing.
void CityBuilder::emit_restriction(const PlannedRestriction &plan)
{
    RandomStream &rng = restriction_rng_;
    const uint32_t first = plan.chain.front(), last = plan.chain.back();

    /* A street way that does not touch the given node. */
    auto unrelated_way = [&](uint32_t node) {
        // Draws until a way fits, so the city must have at least one street way that does not
        // contain the node.
        for (;;)
        {
            const uint32_t way = street_ways_[rng.below(static_cast<uint32_t>(street_ways_.size()))];
            bool touches = false;
            for (uint32_t k = city_.way_node_first[way]; k < city_.way_node_first[way + 1]; k++)
                touches = touches || city_.way_nodes[k] == node;
            if (!touches)
                return way;
        }
    };

    std::vector<CityMember> from, via, to;
    for (uint8_t arm : plan.from_arms)
    {
        // A missing member gets an id above the highest way id: with 5000 as the highest and a
        // draw of 41 it is 5042. It is marked external, so the writer takes the number as an id,
        // not as an index.
        if (plan.broken == "from member is a node")
            from.push_back({'n', false, str("from"), arm_shape_near(first, arm)});
        else if (plan.broken == "missing member")
            from.push_back(
                {'w', true, str("from"), city_.way_id[city_.way_order.back()] + 1 + rng.below(1000000)});
        else
            from.push_back({'w', false, str("from"), seg_way_[arm_segment(first, arm)]});
    }
    for (uint8_t arm : plan.to_arms)
    {
        const uint32_t way = plan.broken == "to-way not at the via node" ? unrelated_way(node_of_[last])
                                                                         : seg_way_[arm_segment(last, arm)];
        to.push_back({'w', false, str("to"), way});
    }
    if (plan.shape == PlannedRestriction::kViaNode)
    {
        if (plan.broken != "no via")
            via.push_back({'n', false, str("via"), node_of_[first]});
    }
    else
    {
        for (size_t k = 0; k + 1 < plan.chain.size(); k++)
        {
            // Neighbours in a row differ by 1, those in a column by side_: with side 50, 120 to
            // 121 is east and 120 to 170 is north.
            const int d = plan.chain[k + 1] == plan.chain[k] + 1 ? 0 : 1;
            via.push_back({'w', false, str("via"), seg_way_[arm_segment(plan.chain[k], d)]});
        }
        if (plan.broken == "via ways not connected")
        {
            // a and b are the two end nodes of the one real via way. The stray way must not
            // contain a nor end at b, or the two could be connected after all.
            const uint32_t a = city_.way_nodes[city_.way_node_first[via[0].ref]];
            const uint32_t b = city_.way_nodes[city_.way_node_first[via[0].ref + 1] - 1];
            uint32_t other = unrelated_way(a);
            while (city_.way_nodes[city_.way_node_first[other]] == b ||
                   city_.way_nodes[city_.way_node_first[other + 1] - 1] == b)
                other = unrelated_way(a);
            via.push_back({'w', false, str("via"), other});
        }
        // Shuffled in half of the cases, so a loader has to join via ways by their shared nodes,
        // not by their order. This must stay below the block above, which takes via[0] as the real
        // via way.
        if (via.size() > 1 && rng.chance(0.5))
        {
            for (size_t i = via.size(); i > 1; i--)
                std::swap(via[i - 1], via[rng.below(static_cast<uint32_t>(i))]);
        }
    }

    std::vector<CityMember> &members = city_.relation_members;
    /* Mappers mostly list from, via, to; some the other way round. */
    const bool reversed = rng.chance(0.15);
    // Pointers are swapped instead of the vectors; via stays in the middle either way.
    const std::vector<CityMember> *groups[] = {&from, &via, &to};
    if (reversed)
        std::swap(groups[0], groups[2]);
    for (const auto *group : groups)
        members.insert(members.end(), group->begin(), group->end());

    relation_tag("type", "restriction");
    std::string key = "restriction", value = plan.value;
    if (plan.broken == "unknown value")
        value = kUnknownValues[rng.below(4)];
    // Broken relations keep the plain key without conditions, so that the planned defect is the
    // sole reason to skip them.
    if (plan.broken.empty())
    {
        const size_t variants = sizeof kVariants / sizeof *kVariants;
        std::string variant;
        // The first 11 valid relations take the variants in order, which covers each of them even
        // in a small city; after that about one in five gets a random one.
        if (valid_made_ < variants)
            variant = kVariants[valid_made_];
        else if (rng.chance(0.20))
            variant = kVariants[rng.below(static_cast<uint32_t>(variants))];
        valid_made_++;
        // An except variant leaves the key as "restriction" and adds a second tag:
        // "except=psv;bicycle" becomes except with the value "psv;bicycle".
        if (starts_with(variant, "except="))
        {
            relation_tag("except", variant.substr(7));
            count("restriction except");
        }
        else if (!variant.empty())
        {
            key = variant;
            count(variant.find("conditional") != std::string::npos ? "restriction conditional"
                                                                   : "restriction mode-specific");
        }
        if (key.find("conditional") != std::string::npos)
            value += " @ (" + std::string(kConditions[rng.below(3)]) + ")";
    }
    relation_tag(key, value);
    close_relation();
}

/* Bus routes along stretches of the grid lines. */
void CityBuilder::make_routes()
{
    RandomStream &rng = street_rng_;
    // One route per 4000 ways, rounded down, plus one: 10000 ways give three.
    const size_t routes = city_.ways() / 4000 + 1;
    for (size_t r = 0; r < routes; r++)
    {
        const bool horizontal = rng.chance(0.5);
        const int line = static_cast<int>(rng.below(side_));
        const int forward = horizontal ? 0 : 1;
        uint32_t x = horizontal ? at(line, static_cast<int>(rng.below(side_)))
                                : at(static_cast<int>(rng.below(side_)), line);
        const int length = 20 + static_cast<int>(rng.below(40));
        uint32_t previous = kNone;
        size_t added = 0;
        // Walks east or north from a random crossing and stops early at the edge of the grid or at
        // an omitted segment.
        for (int k = 0; k < length && x != kNone; k++, x = neighbour(x, forward))
        {
            const uint32_t segment = arm_segment(x, forward);
            if (segment == kNone || seg_omitted_[segment])
                break;
            // A way can cover several segments in a row; comparing with the previous one lists it
            // once.
            if (seg_way_[segment] != previous)
            {
                member('w', seg_way_[segment], "");
                previous = seg_way_[segment];
                added++;
            }
            if (k % 4 == 0)
                member('n', seg_shape_first_[segment], "stop");
        }
        if (added == 0)
        {
            // Cuts the member list back to where the open relation began, so nothing is carried
            // into the next route. The skipped number leaves a gap in the refs.
            city_.relation_members.resize(city_.relation_member_first.back());
            continue;
        }
        relation_tag("type", "route");
        relation_tag("route", "bus");
        relation_tag("ref", std::to_string(100 + r));
        relation_tag("name", "Bus " + std::to_string(100 + r));
        close_relation();
        count("route");
    }
}
