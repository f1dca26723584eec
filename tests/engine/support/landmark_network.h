// A network built as the entry points build it, with landmarks, for the
// landmark tests: routes between vertices with and without their guide,
// and the landmark costs and bounds by vertex id.  The engine's parts stay
// inside (their names clash with the reference searches').
#ifndef VELMORA_TEST_LANDMARK_NETWORK_H
#define VELMORA_TEST_LANDMARK_NETWORK_H

#include <cstdint>
#include <memory>
#include <vector>

#include "random_trsp_case.h"
#include "trsp_boundary.h"

struct RoutedPair
{
    trsp_status status = TRSP_PATH_NOT_FOUND;
    double total = 0.0;
    std::vector<path_element> rows;
};

class LandmarkNetwork
{
public:
    // The request's edges and restrictions under `settings` (exact via
    // chains, u-turns), with up to landmarkCount landmarks.
    LandmarkNetwork(const TrspCase &request, int32_t landmarkCount, const trsp_call &settings);
    ~LandmarkNetwork();

    RoutedPair route(int32_t startVertex, int32_t endVertex, bool guided);
    // landmarksApply on the network's rule table.
    bool guideApplies() const;

    int32_t landmarkCount() const;
    int32_t landmarkVertex(int32_t l) const;
    bool hasVertex(int32_t vertex) const;
    float fromLandmark(int32_t l, int32_t vertex) const;
    float toLandmark(int32_t l, int32_t vertex) const;
    double lowerBound(int32_t fromVertex, int32_t toVertex) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};

#endif
