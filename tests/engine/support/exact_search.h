// An exact least-cost route search written from the problem statement, as
// the oracle against which the engine's answers are judged.
//
// A route is a sequence of traversals (an edge travelled in one direction,
// or the part of the start or end edge between its point and one of the
// edge's nodes).  Its first traversal costs its own cost; every later one
// costs its own cost plus every rule on it whose via chain (nearest first)
// matches the traversals before it.  A cumulative cost that reaches 1e15
// ends a route.  When no rule looks back more than one edge and no rule
// cost is negative, the price of a step depends only on the traversal left
// and the one entered, so Dijkstra over traversals is exact.
//
// RouteModel holds a request in that form; the route certificate check
// (route_certificate.h) prices returned walks with the same model.
#ifndef VELMORA_TEST_EXACT_SEARCH_H
#define VELMORA_TEST_EXACT_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "random_trsp_case.h"
#include "trsp_boundary.h"

// Cumulative costs from here on are never reached.
constexpr double kUnreachedCost = 1e15;

struct Traversal
{
    enum Kind : uint8_t
    {
        Whole,
        StartPart,  // from the start point to a node of the start edge
        EndPart,    // from a node of the end edge to the end point
    };
    Kind kind;
    int32_t edgeId;
    bool forward;  // towards the edge's target
    int64_t from;
    int64_t to;
    double cost;
};

class RouteModel
{
public:
    enum class Presence
    {
        Present,
        SourceMissing,
        DestinationMissing,
    };

    // How the piece from a start point inside the start edge meets rules
    // that look back more than one edge.
    enum class StartPiece
    {
        // It matches only "entered straight after the start edge" (the
        // plain search).
        MatchesOneEdgeRules,
        // It is the start edge wherever a chain names it (exact via
        // chains).
        CountsAsItsEdge,
    };

    explicit RouteModel(const TrspCase &request, StartPiece startPiece = StartPiece::MatchesOneEdgeRules);

    const TrspCase &request() const { return request_; }
    Presence presence() const { return presence_; }
    const std::vector<Traversal> &traversals() const { return traversals_; }
    // Usable traversals that begin at `node`.
    const std::vector<size_t> &leaving(int64_t node) const;
    std::optional<size_t> find(Traversal::Kind kind, int32_t edgeId, bool forward) const;

    int64_t startNode() const { return startNode_; }
    int64_t endNode() const { return endNode_; }
    bool startInside() const { return startInside_; }
    bool endInside() const { return endInside_; }
    // The first record with this id: later ones with the same id do not exist.
    const edge *edgeById(int32_t id) const;

    // The rules' price of entering walk[i] right after walk[0 .. i-1].
    double ruleCost(const std::vector<size_t> &walk, size_t i) const;
    // Turning back onto the edge just travelled: never (the default),
    // where the arriving traversal has no other step, or anywhere; such a
    // step costs `cost` on top of its traversal and its rules.
    enum class UTurns
    {
        Never,
        DeadEnds,
        Everywhere,
    };
    void allowUTurns(UTurns mode, double cost);
    // Whether a walk may step from traversal a onto traversal b.
    bool canFollow(size_t a, size_t b) const;
    // What the step from a onto b costs beyond b's own cost and its rules.
    double stepExtra(size_t a, size_t b) const { return isUTurn(a, b) ? uTurnCost_ : 0.0; }
    // The route along the one edge that holds both points, if it exists.
    std::optional<double> directCost() const;
    // No rule looks back more than one edge and none has a negative cost.
    bool dijkstraIsExact() const { return longestVia() <= 1 && !hasNegativeRule(); }
    size_t longestVia() const;
    bool hasNegativeRule() const;
    // Some rule on entering traversal t looks back more than one edge.
    bool hasFarSightedRule(size_t t) const;

    // Keys of the points inside edges; outside the range of node ids.
    static constexpr int64_t kStartPoint = int64_t(1) << 40;
    static constexpr int64_t kEndPoint = kStartPoint + 1;

    struct Rule
    {
        int32_t target;
        double cost;
        std::vector<int32_t> via;  // nearest first
    };
    const std::vector<Rule> &rules() const { return rules_; }

private:

    void addEdgeTraversals();
    void addPartTraversals();
    void settlePresence();
    void add(const Traversal &t);
    bool precedes(const Traversal &t, const Rule &rule, size_t j) const;
    // b is a's edge travelled back from where a ends.
    bool isUTurn(size_t a, size_t b) const;
    bool hasOtherStep(size_t a) const;

    TrspCase request_;
    StartPiece startPiece_;
    std::vector<edge> stored_;
    std::map<int32_t, size_t> storedById_;
    std::vector<Rule> rules_;
    std::vector<Traversal> traversals_;
    std::map<int64_t, std::vector<size_t>> leaving_;
    Presence presence_ = Presence::Present;
    int64_t startNode_ = 0;
    int64_t endNode_ = 0;
    bool startInside_ = false;
    bool endInside_ = false;
    UTurns uTurns_ = UTurns::Never;
    double uTurnCost_ = 0.0;
};

struct ExactAnswer
{
    enum class Kind
    {
        Found,
        NoRoute,
        SourceMissing,
        DestinationMissing,
    };
    Kind kind = Kind::NoRoute;
    double cost = 0.0;
    // The cheapest route's traversals; empty when the direct route along
    // the single edge is the answer.
    std::vector<size_t> route;
};

// For the searches: false (and the answer's kind set) when the start or
// the end is missing.
bool endpointsPresent(const RouteModel &model, ExactAnswer &answer);
// Replaces a found route by the direct one along the single edge that
// holds both points, when that exists and costs no more.
void offerDirectRoute(const RouteModel &model, ExactAnswer &answer);

// The optimum over all routes; exact when model.dijkstraIsExact().
ExactAnswer exactOptimum(const RouteModel &model);

#endif
