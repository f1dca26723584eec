/*
 * Turns a request into a graph of traversals and finds the cheapest route with a Dijkstra search
 * whose states are traversals, not nodes, so that a step's price can depend on the edge just left.
 * The RouteModel constructor stores edges and rules, then makes the whole-edge traversals, settles
 * whether both ends exist, and adds the pieces next to points inside edges. Traversals are
 * referred to by their index in one list that only grows during construction. The search asks the
 * model which steps are allowed and what they cost, and finally weighs its result against the
 * direct route along a single edge.
 */
#include "exact_search.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace
{
// A negative cost closes a direction; zero leaves it open.
bool open(double cost)
{
    return cost >= 0;  // false for NaN as well
}

// The comparison is exact, so 0.999999, NaN and values outside 0 to 1 all count as inside the
// edge.
bool isNode(double pos)
{
    return pos == 0.0 || pos == 1.0;
}
}  // namespace

RouteModel::RouteModel(const TrspCase &request, StartPiece startPiece)
    : request_(request),
      startPiece_(startPiece)
{
    // emplace refuses an id it already holds, so the first record wins; the size passed to it is
    // the index the record is about to get.
    for (const edge &e : request.edges)
        if (storedById_.emplace(e.id, stored_.size()).second)
            stored_.push_back(e);
    for (const restriction &r : request.restrictions)
    {
        Rule rule{r.target_id, r.to_cost, {}};
        // The chain ends at the first negative slot and anything after it is ignored: 7, 4, -1, 9
        // gives {7, 4}.
        for (int slot = 0; slot < TRSP_MAX_VIA && r.via[slot] >= 0; ++slot)
            rule.via.push_back(r.via[slot]);
        rules_.push_back(rule);
    }
    addEdgeTraversals();
    // Must come before the parts are added: it sets startInside_ and endInside_, and only
    // Presence::Present guarantees that the edges addPartTraversals dereferences were found.
    settlePresence();
    if (presence_ == Presence::Present)
        addPartTraversals();
}

void RouteModel::add(const Traversal &t)
{
    // The size is read before the push below, so it is the new traversal's index.
    leaving_[t.from].push_back(traversals_.size());
    traversals_.push_back(t);
}

void RouteModel::addEdgeTraversals()
{
    // An edge closed both ways yields no traversal but stays in stored_, so its nodes and id still
    // count as present.
    for (const edge &e : stored_)
    {
        if (open(e.cost))
            add({Traversal::Whole, e.id, true, e.source, e.target, e.cost});
        // A loop is entered from its node in its forward direction only.
        if (open(e.reverse_cost) && e.source != e.target)
            add({Traversal::Whole, e.id, false, e.target, e.source, e.reverse_cost});
    }
}

void RouteModel::settlePresence()
{
    if (!request_.edgeMode)
    {
        auto touched = [this](int32_t node) {
            for (const edge &e : stored_)
                if (e.source == node || e.target == node)
                    return true;
            return false;
        };
        startNode_ = request_.start;
        endNode_ = request_.end;
        // When both ends are missing, the source is the one reported.
        if (!touched(request_.start))
            presence_ = Presence::SourceMissing;
        else if (!touched(request_.end))
            presence_ = Presence::DestinationMissing;
        return;
    }

    const edge *s = edgeById(request_.start);
    const edge *e = edgeById(request_.end);
    if (s == nullptr)
    {
        presence_ = Presence::SourceMissing;
        return;
    }
    if (e == nullptr)
    {
        presence_ = Presence::DestinationMissing;
        return;
    }
    startInside_ = !isNode(request_.startPos);
    endInside_ = !isNode(request_.endPos);
    // On an edge from node 3 to node 8, position 0.0 starts at 3, position 1.0 at 8, and 0.5 at
    // the artificial key kStartPoint.
    startNode_ = startInside_ ? kStartPoint : request_.startPos == 0.0 ? s->source : s->target;
    endNode_ = endInside_ ? kEndPoint : request_.endPos == 0.0 ? e->source : e->target;

    // A point inside an edge exists as a node when one of its part edges
    // was made, or when a rule looks it up: a rule entered straight after
    // the start edge (exactly one via edge), or any rule on the end edge.
    bool startRuled = false, endRuled = false;
    for (const Rule &rule : rules_)
    {
        startRuled |= rule.via.size() == 1 && rule.via[0] == s->id;
        endRuled |= rule.target == e->id;
    }
    // Only inside points can go missing here; a point on a node counts as present even if its edge
    // is closed both ways.
    if (startInside_ && !open(s->cost) && !open(s->reverse_cost) && !startRuled)
        presence_ = Presence::SourceMissing;
    else if (endInside_ && !open(e->cost) && !open(e->reverse_cost) && !endRuled)
        presence_ = Presence::DestinationMissing;
}

void RouteModel::addPartTraversals()
{
    // A part exists when its direction of the edge is open and is usable
    // when its own share is (a position that is no number makes it NaN).
    auto addPart = [this](Traversal t, double edgeCost) {
        // A position outside 0 to 1 can turn a share negative: at p = 1.5 a forward cost of 8
        // gives -4, so that part is dropped, while the backward share stays positive.
        if (open(edgeCost) && open(t.cost))
            add(t);
    };
    if (startInside_)
    {
        const edge &s = *edgeById(request_.start);
        const double p = request_.startPos;
        // The start piece covers what is left of the edge in each direction. With p = 0.25, cost 8
        // and reverse_cost 4, reaching the target costs 6 and reaching the source costs 1.
        addPart({Traversal::StartPart, s.id, true, kStartPoint, s.target, s.cost * (1 - p)}, s.cost);
        addPart({Traversal::StartPart, s.id, false, kStartPoint, s.source, s.reverse_cost * p},
                s.reverse_cost);
    }
    if (endInside_)
    {
        const edge &e = *edgeById(request_.end);
        const double q = request_.endPos;
        // The end piece mirrors the start: with q = 0.25 and the same costs, arriving from the
        // source costs 2 and from the target 3.
        addPart({Traversal::EndPart, e.id, true, e.source, kEndPoint, e.cost * q}, e.cost);
        addPart({Traversal::EndPart, e.id, false, e.target, kEndPoint, e.reverse_cost * (1 - q)},
                e.reverse_cost);
    }
}

const std::vector<size_t> &RouteModel::leaving(int64_t node) const
{
    // A shared empty list lets this return a reference for a node nothing leaves, without
    // inserting into the map.
    static const std::vector<size_t> none;
    auto it = leaving_.find(node);
    return it == leaving_.end() ? none : it->second;
}

std::optional<size_t> RouteModel::find(Traversal::Kind kind, int32_t edgeId, bool forward) const
{
    for (size_t i = 0; i < traversals_.size(); ++i)
    {
        const Traversal &t = traversals_[i];
        // The kind must match too, because a whole edge and its parts share one id.
        if (t.kind == kind && t.edgeId == edgeId && t.forward == forward)
            return i;
    }
    return std::nullopt;
}

// The pointer leads into stored_, which has stopped growing before the constructor first calls
// this.
const edge *RouteModel::edgeById(int32_t id) const
{
    auto it = storedById_.find(id);
    return it == storedById_.end() ? nullptr : &stored_[it->second];
}

bool RouteModel::precedes(const Traversal &t, const Rule &rule, size_t j) const
{
    switch (t.kind)
    {
    case Traversal::Whole: return t.edgeId == rule.via[j];
    case Traversal::StartPart:
        // In the plain search only "entered straight after the start edge"
        // carries over to the part of the start edge; longer chains never
        // reach through it.
        if (startPiece_ == StartPiece::CountsAsItsEdge)
            return t.edgeId == rule.via[j];
        // With start edge 5 and a rule via {9, 5}, the walk 5, 9, target matches only under
        // CountsAsItsEdge; a rule via {5} matches right after the piece in both modes.
        return rule.via.size() == 1 && rule.via[0] == t.edgeId;
    // Nothing leaves the end point, so an end piece cannot come before another step.
    case Traversal::EndPart: break;
    }
    return false;
}

// Adds up every matching rule on walk[i]. A rule without via edges matches even at i = 0, so the
// free first traversal depends on the searches not asking for its price.
double RouteModel::ruleCost(const std::vector<size_t> &walk, size_t i) const
{
    const Traversal &entered = traversals_[walk[i]];
    double total = 0.0;
    for (const Rule &rule : rules_)
    {
        if (entered.kind == Traversal::StartPart || rule.target != entered.edgeId)
            continue;
        // Besides rejecting chains longer than the walk so far, this keeps i - 1 - j from wrapping
        // below zero: at i = 1 a chain of two is refused before any lookup.
        bool matches = rule.via.size() <= i;
        for (size_t j = 0; matches && j < rule.via.size(); ++j)
            matches = precedes(traversals_[walk[i - 1 - j]], rule, j);
        if (matches)
            total += rule.cost;
    }
    return total;
}

void RouteModel::allowUTurns(UTurns mode, double cost)
{
    // Under UTurns::Never the cost has no effect on a search, since canFollow rejects the step
    // before stepExtra is asked.
    uTurns_ = mode;
    uTurnCost_ = cost;
}

bool RouteModel::isUTurn(size_t a, size_t b) const
{
    const Traversal &left = traversals_[a];
    const Traversal &entered = traversals_[b];
    // Pieces never count as u-turns, so leaving a start piece and travelling its whole edge back
    // is an ordinary step without the extra cost.
    return left.kind == Traversal::Whole && entered.kind == Traversal::Whole &&
        left.edgeId == entered.edgeId && left.forward != entered.forward && left.from != left.to;
}

// Some traversal other than a's own edge leaves where a ends.
bool RouteModel::hasOtherStep(size_t a) const
{
    const Traversal &left = traversals_[a];
    for (size_t b : leaving(left.to))
    {
        // The end piece of the arriving edge differs in kind and so counts as another step; a node
        // from which it can be entered is no dead end.
        const Traversal &entered = traversals_[b];
        if (!(left.kind == entered.kind && left.edgeId == entered.edgeId))
            return true;
    }
    return false;
}

bool RouteModel::canFollow(size_t a, size_t b) const
{
    const Traversal &left = traversals_[a];
    const Traversal &entered = traversals_[b];
    if (left.to != entered.from)
        return false;
    // No edge follows itself as a loop again, nor turns back unless the
    // u-turn rule allows it.
    if (!(left.kind == entered.kind && left.edgeId == entered.edgeId))
        return true;
    if (uTurns_ == UTurns::Never || !isUTurn(a, b))
        return false;
    return uTurns_ == UTurns::Everywhere || !hasOtherStep(a);
}

// Needed because no traversal links the start point straight to the end point; this covers both
// lying on one edge. No rule cost is added.
std::optional<double> RouteModel::directCost() const
{
    if (!request_.edgeMode || request_.start != request_.end)
        return std::nullopt;
    const edge *s = edgeById(request_.start);
    if (s == nullptr)
        return std::nullopt;
    const double from = request_.startPos, to = request_.endPos;
    // Equal positions count as forward, giving a share of 0 if that direction is open. From 0.25
    // to 0.75 at cost 8 the share is 4.
    const bool forward = to >= from;
    const double whole = forward ? s->cost : s->reverse_cost;
    const double share = forward ? whole * (to - from) : whole * (from - to);
    // A position that is no number makes the share NaN, never taken.
    if (!open(whole) || !open(share))
        return std::nullopt;
    return share;
}

size_t RouteModel::longestVia() const
{
    size_t longest = 0;
    for (const Rule &rule : rules_)
        longest = std::max(longest, rule.via.size());
    return longest;
}

bool RouteModel::hasFarSightedRule(size_t t) const
{
    const Traversal &entered = traversals_[t];
    // Start pieces are exempt, matching ruleCost, which never charges them.
    for (const Rule &rule : rules_)
        if (entered.kind != Traversal::StartPart && rule.target == entered.edgeId && rule.via.size() > 1)
            return true;
    return false;
}

// One negative rule is enough to spoil exactness: it could make a later path cheaper than a
// traversal already settled.
bool RouteModel::hasNegativeRule() const
{
    for (const Rule &rule : rules_)
        if (rule.cost < 0)
            return true;
    return false;
}

bool endpointsPresent(const RouteModel &model, ExactAnswer &answer)
{
    switch (model.presence())
    {
    case RouteModel::Presence::SourceMissing: answer.kind = ExactAnswer::Kind::SourceMissing; return false;
    case RouteModel::Presence::DestinationMissing:
        answer.kind = ExactAnswer::Kind::DestinationMissing;
        return false;
    // The kind keeps its default, NoRoute, until a search finds something.
    case RouteModel::Presence::Present: break;
    }
    return true;
}

void offerDirectRoute(const RouteModel &model, ExactAnswer &answer)
{
    const std::optional<double> direct = model.directCost();
    // On a tie the direct route wins, and it also replaces NoRoute. It must therefore be offered
    // after the search has filled in its own result.
    if (direct && (answer.kind != ExactAnswer::Kind::Found || *direct <= answer.cost))
    {
        answer.kind = ExactAnswer::Kind::Found;
        answer.cost = *direct;
        // A found answer with an empty route is how the direct route is recognised.
        answer.route.clear();
    }
}

ExactAnswer exactOptimum(const RouteModel &model)
{
    ExactAnswer answer;
    if (!endpointsPresent(model, answer))
        return answer;

    const std::vector<Traversal> &traversals = model.traversals();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> best(traversals.size(), inf);
    std::vector<size_t> before(traversals.size(), SIZE_MAX);
    using Entry = std::pair<double, size_t>;
    // std::greater puts the cheapest entry on top; among equal costs the smaller traversal index
    // comes first, which keeps ties repeatable.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (size_t t : model.leaving(model.startNode()))
    {
        best[t] = traversals[t].cost;
        queue.push({best[t], t});
    }

    size_t last = SIZE_MAX;
    std::vector<size_t> pair(2);
    while (!queue.empty())
    {
        const auto [cost, t] = queue.top();
        queue.pop();
        // Improved traversals are pushed again rather than updated in place. If one was queued at
        // 9 and then at 7, the entry at 9 surfaces later and is skipped here.
        if (cost > best[t])
            continue;
        // With no negative prices, the first traversal popped that ends at the end node is the
        // cheapest. The test looks at where a traversal ends, so even with start and end on the
        // same node this search takes at least one.
        if (traversals[t].to == model.endNode())
        {
            last = t;
            break;
        }
        for (size_t next : model.leaving(traversals[t].to))
        {
            if (!model.canFollow(t, next))
                continue;
            // The two-element walk shows ruleCost only the edge just left, so chains of two or
            // more never match in this search.
            pair[0] = t;
            pair[1] = next;
            // Floating-point sums depend on their order; exactChainOptimum adds the same terms in
            // the same sequence.
            const double reached = traversals[next].cost + cost + model.ruleCost(pair, 1) +
                model.stepExtra(t, next);
            // A NaN sum fails both comparisons and is dropped. The strict test against best also
            // leaves the first of two equally cheap predecessors in place.
            if (reached < kUnreachedCost && reached < best[next])
            {
                best[next] = reached;
                before[next] = t;
                queue.push({reached, next});
            }
        }
    }

    if (last != SIZE_MAX)
    {
        answer.kind = ExactAnswer::Kind::Found;
        answer.cost = best[last];
        // Follows the predecessors back to a first traversal, marked by SIZE_MAX, inserting at the
        // front so that the route reads from start to end.
        for (size_t t = last; t != SIZE_MAX; t = before[t])
            answer.route.insert(answer.route.begin(), t);
    }
    offerDirectRoute(model, answer);
    return answer;
}
