#pragma once
// How every benchmark prints its figures: one line per figure with this project's value, the
// baseline's, their ratio and the goal (met or not), and then the cost growth: the cost per row at
// the largest size against the smallest, for each side measured at several sizes.
//
//   bench::Table t("Advance report to PDF");
//   t.Add("10,000 advances: real path vs engine", "s", 3.1, 2.6, bench::Goal::RatioAtMost(1.3));
//   t.Print();
//   bench::Growth g("time per advance", "ms");
//   g.Add("real path", 1000, 0.31, 100000, 31.2);   // sizes and the total cost at each
//   g.Print();
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Goal {
    enum class Kind { None, RatioAtMost, AtMost, Equal };
    Kind kind = Kind::None;
    double limit = 0;

    static Goal None() { return {}; }
    // this project / baseline <= limit
    static Goal RatioAtMost(double limit) { return {Kind::RatioAtMost, limit}; }
    // this project's figure itself <= limit (in the figure's unit)
    static Goal AtMost(double limit) { return {Kind::AtMost, limit}; }
    static Goal Equal(double value) { return {Kind::Equal, value}; }
};

class Table {
public:
    explicit Table(std::string title) : m_title(std::move(title)) {}

    // baseline < 0: there is none for this figure (the ratio is not printed).
    void Add(std::string figure, std::string unit, double project, double baseline, Goal goal = Goal::None())
    {
        m_rows.push_back({std::move(figure), std::move(unit), project, baseline, goal});
    }

    // True when every goal of the table is met.
    bool Print() const
    {
        bool all = true;
        std::printf("\n%s\n", m_title.c_str());
        std::printf("  %-58s %-5s %13s %13s %9s   %s\n", "figure", "unit", "this project", "baseline", "ratio", "goal");
        for (const Row& r : m_rows) {
            const bool hasBaseline = r.baseline >= 0;
            const double ratio = hasBaseline && r.baseline > 0 ? r.project / r.baseline : 0;
            char baseline[32] = "-", ratioText[32] = "-";
            if (hasBaseline) std::snprintf(baseline, sizeof baseline, "%13.*f", Decimals(r.baseline), r.baseline);
            if (hasBaseline && r.baseline > 0) std::snprintf(ratioText, sizeof ratioText, "%8.2fx", ratio);
            std::string goal = "(none set)";
            bool met = true;
            char limit[64];
            switch (r.goal.kind) {
            case Goal::Kind::None: break;
            case Goal::Kind::RatioAtMost:
                met = hasBaseline && r.baseline > 0 && ratio <= r.goal.limit;
                std::snprintf(limit, sizeof limit, "ratio <= %.2fx", r.goal.limit);
                goal = limit;
                break;
            case Goal::Kind::AtMost:
                met = r.project <= r.goal.limit;
                std::snprintf(limit, sizeof limit, "<= %.*f %s", Decimals(r.goal.limit), r.goal.limit, r.unit.c_str());
                goal = limit;
                break;
            case Goal::Kind::Equal:
                met = r.project == r.goal.limit;
                std::snprintf(limit, sizeof limit, "= %.*f %s", Decimals(r.goal.limit), r.goal.limit, r.unit.c_str());
                goal = limit;
                break;
            }
            if (r.goal.kind != Goal::Kind::None) goal += met ? ": met" : ": NOT met";
            all = all && met;
            std::printf("  %-58s %-5s %13.*f %13s %9s   %s\n", r.figure.c_str(), r.unit.c_str(), Decimals(r.project),
                        r.project, baseline, ratioText, goal.c_str());
        }
        return all;
    }

private:
    struct Row {
        std::string figure, unit;
        double project, baseline;
        Goal goal;
    };
    static int Decimals(double v)
    {
        const double a = v < 0 ? -v : v;
        return a >= 1000 ? 0 : a >= 100 ? 1 : a >= 1 ? 2 : a >= 0.01 ? 3 : 5;
    }
    std::string m_title;
    std::vector<Row> m_rows;
};

// The cost per row at the largest size against the smallest: 1.00x is a cost that grows with the
// rows and no faster.
class Growth {
public:
    Growth(std::string what, std::string unit) : m_what(std::move(what)), m_unit(std::move(unit)) {}

    // cost: the whole cost at that size (in the unit, not per row).
    void Add(std::string side, double smallRows, double smallCost, double largeRows, double largeCost)
    {
        m_rows.push_back({std::move(side), smallRows, smallCost, largeRows, largeCost});
    }

    void Print() const
    {
        std::printf("\nCost growth: %s, at the largest size against the smallest\n", m_what.c_str());
        std::printf("  %-32s %14s %14s %14s %14s %9s\n", "side", "rows (small)", "per row", "rows (large)", "per row",
                    "growth");
        for (const Row& r : m_rows) {
            const double small = r.smallCost / r.smallRows, large = r.largeCost / r.largeRows;
            std::printf("  %-32s %14.0f %11.5f %-2s %14.0f %11.5f %-2s %8.2fx\n", r.side.c_str(), r.smallRows, small,
                        m_unit.c_str(), r.largeRows, large, m_unit.c_str(), small > 0 ? large / small : 0.0);
        }
    }

private:
    struct Row {
        std::string side;
        double smallRows, smallCost, largeRows, largeCost;
    };
    std::string m_what, m_unit;
    std::vector<Row> m_rows;
};

}  // namespace bench
