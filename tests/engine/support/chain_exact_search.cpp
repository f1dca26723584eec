#include "chain_exact_search.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <utility>

namespace
{
// What a state remembers of the route before its traversal: the edge ids of
// the last traversals, the newest first (a piece of the start edge as that
// edge).  An id that no via list names can match no via element, so all
// such ids are remembered as one.
constexpr int64_t kUnnamed = INT64_MIN;
constexpr int64_t kNone = INT64_MIN + 1;
using Recent = std::array<int64_t, TRSP_MAX_VIA>;

struct State
{
    size_t traversal;
    Recent before;
    bool operator<(const State &o) const
    {
        return traversal != o.traversal ? traversal < o.traversal : before < o.before;
    }
};

class ChainPricing
{
public:
    explicit ChainPricing(const RouteModel &model) : model_(model)
    {
        for (const RouteModel::Rule &rule : model.rules())
        {
            named_.insert(rule.via.begin(), rule.via.end());
            depth_ = std::max(depth_, rule.via.size());
        }
    }

    // The ids a state after `traversal` remembers, given those before it.
    Recent after(const Recent &before, size_t traversal) const
    {
        Recent out;
        out.fill(kNone);
        if (depth_ == 0)
            return out;
        const int32_t id = model_.traversals()[traversal].edgeId;
        out[0] = named_.count(id) ? id : kUnnamed;
        for (size_t k = 1; k < depth_; ++k)
            out[k] = before[k - 1];
        return out;
    }

    // The rules' price of entering `next` when the route's last edges are
    // `recent` (newest first).
    double price(const Recent &recent, size_t next) const
    {
        const Traversal &entered = model_.traversals()[next];
        double total = 0.0;
        for (const RouteModel::Rule &rule : model_.rules())
        {
            if (rule.target != entered.edgeId)
                continue;
            bool matches = true;
            for (size_t j = 0; matches && j < rule.via.size(); ++j)
                matches = recent[j] == rule.via[j];
            if (matches)
                total += rule.cost;
        }
        return total;
    }

private:
    const RouteModel &model_;
    std::set<int64_t> named_;
    size_t depth_ = 0;
};
}  // namespace

ExactAnswer exactChainOptimum(const RouteModel &model)
{
    ExactAnswer answer;
    if (!endpointsPresent(model, answer))
        return answer;

    const std::vector<Traversal> &traversals = model.traversals();
    const ChainPricing pricing(model);
    std::map<State, size_t> numbered;
    std::vector<State> states;
    std::vector<double> best;
    std::vector<size_t> before;
    auto stateOf = [&](const State &state) {
        auto [it, added] = numbered.emplace(state, states.size());
        if (added)
        {
            states.push_back(state);
            best.push_back(kUnreachedCost);
            before.push_back(SIZE_MAX);
        }
        return it->second;
    };

    using Entry = std::pair<double, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    Recent nothing;
    nothing.fill(kNone);
    for (size_t t : model.leaving(model.startNode()))
    {
        // The first traversal is taken at its own cost, whatever it is.
        const size_t s = stateOf(State{t, nothing});
        best[s] = traversals[t].cost;
        queue.push({best[s], s});
    }

    size_t last = SIZE_MAX;
    while (!queue.empty())
    {
        const auto [cost, s] = queue.top();
        queue.pop();
        if (cost > best[s])
            continue;
        const State state = states[s];
        const size_t t = state.traversal;
        if (traversals[t].to == model.endNode())
        {
            last = s;
            break;
        }
        const Recent recent = pricing.after(state.before, t);
        for (size_t next : model.leaving(traversals[t].to))
        {
            if (!model.canFollow(t, next))
                continue;
            const double reached = traversals[next].cost + cost + pricing.price(recent, next) +
                model.stepExtra(t, next);
            if (!(reached < kUnreachedCost))
                continue;
            const size_t n = stateOf(State{next, recent});
            if (reached < best[n])
            {
                best[n] = reached;
                before[n] = s;
                queue.push({reached, n});
            }
        }
    }

    if (last != SIZE_MAX)
    {
        answer.kind = ExactAnswer::Kind::Found;
        answer.cost = best[last];
        for (size_t s = last; s != SIZE_MAX; s = before[s])
            answer.route.insert(answer.route.begin(), states[s].traversal);
    }
    offerDirectRoute(model, answer);
    return answer;
}
