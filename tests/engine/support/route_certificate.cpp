/*
 * Rebuilds the walk behind a list of rows by matching each row to one of the model's traversals,
 * and prices that walk step by step. checkRoute hands the rows to a WalkReader, which tries the
 * one-row direct answer, then takes off the closing row of a vertex destination and reads the rest
 * in order. Matching and pricing look back at the steps already accepted, so rows can only be read
 * front to back. A row that does not fit the network ends the reading; a wrong price or too high a
 * sum is noted and reading goes on.
 */
#include "route_certificate.h"

#include <algorithm>
#include <cmath>
#include <sstream>

bool nearlyEqual(double a, double b, double magnitude)
{
    // The floor of 1 makes the tolerance an absolute 1e-9 for small costs; at a magnitude of 5e6
    // it is 5e-3. NaN equals nothing here, nor do two equal infinities, whose difference is NaN.
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b), std::fabs(magnitude)});
    return std::fabs(a - b) <= 1e-9 * scale;
}

namespace
{
// Good for one read(), since check_ gathers the result as it goes. It keeps references, so model
// and rows must outlive it.
class WalkReader
{
public:
    WalkReader(const RouteModel &model, const std::vector<path_element> &rows, RowPricing pricing)
        : model_(model),
          rows_(rows),
          pricing_(pricing)
    {
    }

    RouteCheck read()
    {
        if (rows_.empty())
            return fail("no rows");
        // Has to come first: with both points inside an edge, the one-row test below would reject
        // a direct answer.
        if (readDirect())
            return check_;
        std::vector<path_element> steps = rows_;
        if (!model_.endInside())
        {
            const path_element &closing = steps.back();
            if (closing.edge_id != -1 || closing.vertex_id != model_.endNode() || closing.cost != 0.0)
                return fail("the last row is not (end vertex " + std::to_string(model_.endNode()) +
                            ", -1, 0)");
            steps.pop_back();
        }
        if (steps.empty())
            return fail("no step before the closing row");
        // The start part and the end part are separate traversals, so they need a row each.
        // readStep relies on this, as it looks at the start case first and would skip the end edge
        // check.
        if (model_.startInside() && model_.endInside() && steps.size() == 1)
            return fail("one row cannot leave the start point and reach the end point");

        double cumulative = 0.0;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const std::optional<size_t> t = readStep(steps, i);
            if (!t)
                return check_;
            // Pushed before the checks because stepPrice reads walk[i]; the index in the walk
            // stays equal to the row index.
            check_.walk.push_back(*t);
            if (i > 0 && !model_.canFollow(check_.walk[i - 1], *t))
                return fail(rowName(i) + "travels the edge of the row before it again");
            const double price = stepPrice(i);
            // Sums the costs as the rows state them, while pricedCost sums the model's prices. The
            // running sum also sets the rounding allowance for the row.
            cumulative += steps[i].cost;
            check_.pricedCost += price;
            if (mustMatchPrice(i) && !nearlyEqual(steps[i].cost, price, cumulative))
                problem(rowName(i) + "costs " + number(steps[i].cost) + ", the step is priced " +
                        number(price));
            // The search never records a cumulative cost from 1e15 on,
            // except for the first traversal, which it takes as it is.
            // Summing the rows again may round by a few units there.
            if (i > 0 && !(cumulative < kUnreachedCost + 1.0))
                problem(rowName(i) + "brings the cumulative cost to " + number(cumulative));
        }
        return check_;
    }

private:
    RouteCheck &fail(const std::string &text)
    {
        problem(text);
        return check_;
    }

    void problem(const std::string &text) { check_.problems.push_back(text); }

    static std::string rowName(size_t i) { return "row " + std::to_string(i) + " "; }

    // 17 significant digits tell any two doubles apart, where std::to_string stops at six decimals
    // and could print a mismatch as equal numbers.
    static std::string number(double v)
    {
        std::ostringstream out;
        out.precision(17);
        out << v;
        return out.str();
    }

    // A mismatch records no problem, because the rows may still be a valid walk of several steps.
    // On a match the walk stays empty.
    bool readDirect()
    {
        const std::optional<double> direct = model_.directCost();
        const path_element &row = rows_.front();
        if (!direct || rows_.size() != 1 || row.vertex_id != -1 || row.edge_id != model_.request().start ||
            !nearlyEqual(row.cost, *direct))
            return false;
        check_.direct = true;
        check_.pricedCost = *direct;
        return true;
    }

    // The traversal that row i names, going on to where row i + 1 begins.
    std::optional<size_t> readStep(const std::vector<path_element> &steps, size_t i)
    {
        const bool last = i + 1 == steps.size();
        Traversal::Kind kind = Traversal::Whole;
        int64_t from = steps[i].vertex_id;
        int64_t to = last ? model_.endNode() : steps[i + 1].vertex_id;
        if (i == 0 && model_.startInside())
        {
            if (steps[i].vertex_id != -1 || steps[i].edge_id != model_.request().start)
            {
                fail(rowName(i) + "does not name the start edge " + std::to_string(model_.request().start) +
                     " at vertex -1");
                return std::nullopt;
            }
            // The row says -1 for the start point, which is swapped for the model's own marker so
            // that it compares equal to the traversal's from.
            kind = Traversal::StartPart;
            from = RouteModel::kStartPoint;
        }
        else if (last && model_.endInside())
        {
            if (steps[i].edge_id != model_.request().end)
            {
                fail(rowName(i) + "does not name the end edge " + std::to_string(model_.request().end));
                return std::nullopt;
            }
            kind = Traversal::EndPart;
        }
        if (i == 0 && from != model_.startNode())
        {
            fail(rowName(i) + "does not begin at the start vertex " + std::to_string(model_.startNode()));
            return std::nullopt;
        }

        // Both directions fit only on a loop; the row's cost then tells
        // which of them it travelled.
        std::optional<size_t> chosen;
        double chosenGap = 0.0;
        for (bool forward : {true, false})
        {
            const std::optional<size_t> t = model_.find(kind, steps[i].edge_id, forward);
            if (!t || model_.traversals()[*t].from != from || model_.traversals()[*t].to != to)
                continue;
            // Pushed only so that stepPrice can see the candidate, then popped, as read() adds the
            // chosen one. A first row of cost 5 on a loop costing 2 forwards and 5 backwards has
            // gaps 3 and 0, so backwards wins; equal gaps keep forwards.
            check_.walk.push_back(*t);
            const double gap = std::fabs(stepPrice(i) - steps[i].cost);
            check_.walk.pop_back();
            if (!chosen || gap < chosenGap)
            {
                chosen = t;
                chosenGap = gap;
            }
        }
        if (!chosen)
            fail(rowName(i) + "edge " + std::to_string(steps[i].edge_id) + " cannot be travelled from " +
                 std::to_string(from) + " to " + std::to_string(to));
        return chosen;
    }

    // Price of the step onto walk[i], given the walk before it.
    double stepPrice(size_t i) const
    {
        const double own = model_.traversals()[check_.walk[i]].cost;
        // The first step has no predecessor, so neither rules nor extras apply to it. A later step
        // with own cost 3, rules of 2 and no extra is priced 5.
        return i == 0
            ? own
            : own + model_.ruleCost(check_.walk, i) + model_.stepExtra(check_.walk[i - 1], check_.walk[i]);
    }

    // A row let off here still adds its model price to pricedCost, so that sum may differ from
    // totalCost.
    bool mustMatchPrice(size_t i) const
    {
        // The first row is the bare cost of its traversal either way.
        return i == 0 || pricing_ == RowPricing::EveryRow || !model_.hasFarSightedRule(check_.walk[i]);
    }

    const RouteModel &model_;
    const std::vector<path_element> &rows_;
    RowPricing pricing_;
    RouteCheck check_;
};
}  // namespace

double totalCost(const std::vector<path_element> &rows)
{
    double total = 0.0;
    for (const path_element &row : rows)
        total += row.cost;
    return total;
}

RowPricing pricingFor(const RouteModel &model)
{
    // Both conditions are needed: with one via edge at most, or no negative rule, every row is
    // held to its price.
    return model.hasNegativeRule() && model.longestVia() > 1 ? RowPricing::ShortSightedRows
                                                             : RowPricing::EveryRow;
}

RouteCheck checkRoute(const RouteModel &model, const std::vector<path_element> &rows, RowPricing pricing)
{
    return WalkReader(model, rows, pricing).read();
}
