/*
 * prepared_network.h
 *
 * A prepared network: the graph and rule table of an image, attached to
 * its arrays where the image lies, so opening one copies nothing of it.
 * Searches only read it, so one opened network serves any number of
 * threads at once, and every process that maps the image opens its own.
 */
#ifndef TRSP_PREPARED_NETWORK_H
#define TRSP_PREPARED_NETWORK_H

#include <cstdint>

#include "graph/graph.h"
#include "prepared/network_image.h"
#include "rules/rule_table.h"
#include "search/landmarks.h"
#include "trsp_boundary.h"

struct trsp_network
{
    Graph graph;
    RuleTable rules;
    network_image::LandmarkArrays landmarks;
    trsp_network_summary summary{};
};

/* The network's landmarks as the searches read them (none: empty). */
inline LandmarkView landmarksOf(const trsp_network &network)
{
    return LandmarkView{network.landmarks.count, network.graph.nodeCount(), network.landmarks.from.data(),
                        network.landmarks.to.data()};
}

/* What the build knows of the records besides the graph and the rules. */
struct ImageSummary
{
    int64_t ruleRecordCount;
    bool exactViaChains;
    bool hasLongRuleRecords;
    network_image::LandmarkArrays landmarks;
};

/* Streams the image of the built network through `writer`, array by
 * array; false when a write failed.  *written receives the summary of the
 * image. */
bool writeNetworkImage(const Graph &graph, const RuleTable &rules, const ImageSummary &summary,
                       trsp_image_writer writer, void *writerContext, trsp_network_summary *written);

/* Checks the image's header and section table and attaches `network` to
 * its arrays: TRSP_BAD_IMAGE when they do not fit. */
trsp_status openNetworkImage(const void *image, uint64_t length, trsp_network &network);

#endif /* TRSP_PREPARED_NETWORK_H */
