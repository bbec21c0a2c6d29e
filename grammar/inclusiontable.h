// The inclusion table: the numbers by which the runtime names the inclusion
// nodes of one compiled project.
//
// The runtime's inclusion stack and its scanners carry a 32-bit number where
// the graph has a `CProduction_INCL*`; a project's table hands out those
// numbers and maps them back. Every number is positive and belongs to at
// most one living node of the table; a freed number may be handed out
// again later. The compile store owns the table of its project, and the
// run finds it through the run record of its parse states (`SRunShared`),
// so two projects in one process never see each other's nodes.
// Ownership: the table points to its nodes and owns none; each node
// registers itself at construction and leaves at destruction, so the table
// must outlive its nodes. Not thread-safe: an engine runs on its caller's
// thread.
#pragma once

#include <cstdint>
#include <map>

class CProduction_INCL;

class CInclusionTable {
public:
    CInclusionTable() = default;
    CInclusionTable(const CInclusionTable&) = delete;
    CInclusionTable& operator=(const CInclusionTable&) = delete;

    // Gives `node` a new positive number and answers it.
    int32_t Register(CProduction_INCL* node);
    // Frees `number`; an unknown number is ignored.
    void Unregister(int32_t number);
    // The node of `number`, or null.
    CProduction_INCL* Find(int32_t number) const;

private:
    std::map<int32_t, CProduction_INCL*> m_nodes;  // number -> living node
    int32_t m_nLast = 0;                           // the number handed out last
};
