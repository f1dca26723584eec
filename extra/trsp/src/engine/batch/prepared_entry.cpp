/*
 * prepared_entry.cpp
 *
 * The entry points of prepared networks: the build, which makes the
 * network as trsp_route_batch does and writes its image, opening an image,
 * and the requests on an opened network, which run the same searches as
 * the reading entry points on the same graph and rules.  What a request
 * allocates (search state, overlay, rows) counts against its memory
 * limit; the image does not, as it is not the request's.
 */
#include <algorithm>
#include <memory>

#include "batch/batch_search.h"
#include "batch/reach_entry.h"
#include "batch/worker_pool.h"
#include "engine_hooks.h"
#include "graph/GraphDefinition.h"
#include "prepared/prepared_network.h"
#include "prepared/prepared_route.h"

namespace
{

/* TRSP_LANDMARKS_AUTO: sixteen, which made the search towards one
 * target on the 1M-edge grid some fourteen times as fast for 64 bytes
 * per node; none where landmarks cannot guide the search. */
int32_t autoLandmarks(const RuleTable &rules)
{
    return landmarksApply(rules) ? 16 : 0;
}

// TRSP_LANDMARKS_AUTO is tested on its own, so it is accepted wherever its value lies relative to
// the range. Both ends of the range are accepted too.
bool isLandmarkRequest(int32_t landmarks)
{
    return landmarks == TRSP_LANDMARKS_AUTO || (landmarks >= TRSP_LANDMARKS_NONE && landmarks <= TRSP_LANDMARKS_MOST);
}

// Stops at the first rule with three or more ids: a rule of two does not count, and an empty list
// gives false. The answer goes into the image's summary.
bool hasLongRuleRecord(const RuleList &rules)
{
    for (const RuleListEntry &entry : rules)
        if (entry.idCount >= 3)
            return true;
    return false;
}

/* A route's rows handed over as the reading entry points hand them over. */
trsp_status handOver(const RouteOutcome &outcome, path_element **path, int32_t *pathCount)
{
    // On any status but TRSP_OK, path and pathCount keep what the caller put there.
    if (outcome.status != TRSP_OK)
        return outcome.status;
    handOverRows(outcome, path, pathCount);
    return TRSP_OK;
}
}  // namespace

extern "C" trsp_status trsp_network_build(trsp_call *call, const edge *edges, uint32_t edge_count,
                                          const restriction *restricts, int32_t restrict_count, int32_t landmarks,
                                          trsp_image_writer writer, void *writer_context,
                                          trsp_network_summary *summary)
{
    // Tested ahead of guarded(), so a refused count returns with nothing built, the caller's input
    // not released and the writer never called.
    if (!isLandmarkRequest(landmarks))
        return TRSP_UNEXPECTED;
    return trsp_engine::guarded(call, [&] {
        RuleList ruleList;
        fillRuleList(ruleList, restricts, restrict_count);
        GraphDefinition network;
        // The batch entry point hands edges and rules to build() in one call. Here they go in as
        // two steps, which leaves room to release the input between them.
        network.ensureConstructed(edges, edge_count);
        // Both call and its callback are optional. From here on only network and ruleList are
        // used, so any new step that reads edges or restricts has to go above this one.
        if (call != nullptr && call->input_release != nullptr)
            call->input_release(call->input_release_context);
        network.prepareRules(ruleList);
        const RuleTable &rules = network.ruleTable();
        // Has to wait for prepareRules(), as the rule table is what knows about negative costs. A
        // request for 4 landmarks with a negative rule cost ends here, after the input was
        // released but before anything is written; a count of 0 passes.
        if (landmarks > 0 && rules.hasNegativeCost())
            return TRSP_NEGATIVE_TURN_COST;
        LandmarkSet landmarkSet;
        // The automatic choice is resolved only now, because it depends on the finished rule
        // table; any other count is passed on as given.
        landmarkSet.build(network.network(), landmarks == TRSP_LANDMARKS_AUTO ? autoLandmarks(rules) : landmarks,
                          trsp_engine::availableCores(), trsp_engine::runTasks);
        const LandmarkView built = landmarkSet.view();
        // Length of each of the two landmark arrays: 16 landmarks on 1000 nodes make 16000 cells
        // in each. The casts come before the product, so it is formed in size_t.
        const size_t cells = static_cast<size_t>(built.count) * static_cast<size_t>(built.nodeCount);
        // A negative rule count is recorded as 0. The landmark arrays come from a view of
        // landmarkSet, which therefore has to live until the image is written.
        const ImageSummary known{std::max(restrict_count, 0), trsp_engine::exactViaChainsRequested(),
                                 hasLongRuleRecord(ruleList),
                                 network_image::LandmarkArrays{built.count, {built.fromLandmark, cells},
                                                               {built.toLandmark, cells}}};
        return writeNetworkImage(network.network(), rules, known, writer, writer_context, summary)
            ? TRSP_OK
            : TRSP_WRITE_FAILED;
    });
}

extern "C" trsp_status trsp_network_open(const void *image, uint64_t length, trsp_network **network)
{
    return trsp_engine::guarded(nullptr, [&] {
        // The unique_ptr keeps ownership until the image has opened. On a failure or an exception
        // the half-opened network is deleted and *network stays untouched; on success the caller
        // owns it and gives it back through trsp_network_close().
        auto opened = std::make_unique<trsp_network>();
        const trsp_status status = openNetworkImage(image, length, *opened);
        if (status == TRSP_OK)
            *network = opened.release();
        return status;
    });
}

extern "C" void trsp_network_close(trsp_network *network)
{
    // Counterpart of the release() in trsp_network_open(); a null network is a no-op.
    delete network;
}

extern "C" void trsp_network_describe(const trsp_network *network, trsp_network_summary *summary)
{
    *summary = network->summary;
}

extern "C" trsp_status trsp_network_route_vertices(trsp_call *call, const trsp_network *network,
                                                   int32_t start_vertex, int32_t end_vertex, path_element **path,
                                                   int32_t *path_count)
{
    return trsp_engine::guarded(call, [&] {
        SearchState search;
        // Landmarks are used only when a call is given and asks for them; a null call means a
        // search without them.
        const RouteOutcome outcome = routeVertexToVertex(*network, search, start_vertex, end_vertex,
                                                         call != nullptr && call->use_landmarks);
        // The outcome holds the rows by itself, so the search state can go before they are handed
        // over and the two need not take up memory together.
        search.release();
        return handOver(outcome, path, path_count);
    });
}

extern "C" trsp_status trsp_network_route_edges(trsp_call *call, const trsp_network *network, int32_t start_edge,
                                                double start_pos, int32_t end_edge, double end_pos,
                                                path_element **path, int32_t *path_count)
{
    return trsp_engine::guarded(call, [&] {
        SearchState search;
        // Unlike the vertex route, this one does not look at use_landmarks.
        const RouteOutcome outcome = routePointToPoint(*network, search, EdgePoint{start_edge, start_pos},
                                                       EdgePoint{end_edge, end_pos});
        search.release();
        return handOver(outcome, path, path_count);
    });
}

extern "C" trsp_status trsp_network_route_batch(trsp_call *call, const trsp_network *network, bool dovertex,
                                                const trsp_request *requests, int32_t request_count,
                                                bool keep_rows, int32_t threads, trsp_batch_result *result,
                                                int32_t *failed_request)
{
    *failed_request = -1;
    return trsp_engine::guarded(call, [&] {
        // Without the option an empty view is passed, the same as answerBatch()'s default. With
        // dovertex false the view has no effect, since only the vertex branch of the batch hands
        // it to a search.
        return answerBatch(network->graph, network->rules, dovertex, requests, request_count, keep_rows,
                           threads, result, failed_request,
                           call != nullptr && call->use_landmarks ? landmarksOf(*network) : LandmarkView());
    });
}

extern "C" trsp_status trsp_network_reach(trsp_call *call, const trsp_network *network, bool dovertex,
                                          const trsp_reach_start *starts, int32_t start_count, double max_cost,
                                          bool service_areas, int32_t threads, trsp_reach_result *result,
                                          int32_t *failed_start)
{
    *failed_start = -1;
    return trsp_engine::guarded(call, [&] {
        return answerReach(network->graph, network->rules, dovertex, starts, start_count, max_cost,
                           service_areas, threads, result, failed_start);
    });
}

extern "C" bool trsp_network_has_vertex(const trsp_network *network, int32_t vertex_id)
{
    // Index 0 is a valid node, so the test is for a negative result and not for zero.
    return network->graph.findNode(vertex_id) >= 0;
}

extern "C" bool trsp_network_has_edge(const trsp_network *network, int32_t edge_id)
{
    return network->graph.edgeIndexOf(edge_id) >= 0;
}
