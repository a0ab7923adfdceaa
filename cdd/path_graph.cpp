/*
 * Decides step by step whether the constraints of a path can all hold, with one queue, one set of
 * distances and one tree in the package's shared graph, so that each test continues from the last.
 * cdd_path_init comes first; cdd_path_add and cdd_path_remove then work like push and pop for each
 * source clock, and cdd_path_feasible drains the queue or, on a negative cycle, refills it.
 * Between calls, a clock with an edge that would relax its target is queued; a queued clock
 * without one is harmless.
 */
#include "cdd/path_graph.h"

#include "cdd/package_state.h"

namespace {

using Distance = cdd_path_graph_t::Distance;

// The shift rounds down, so a non-strict -3, encoded as -5, gives {-3, 0}, where a division by 2
// would give -2.
Distance weight(dbm_bound_t b) {
    return {static_cast<int64_t>(b >> 1), dbm_bound_is_strict(b) ? 1 : 0};
}

Distance plus(Distance a, Distance b) {
    return {a.sum + b.sum, a.strict + b.strict};
}

bool shorter(Distance p, Distance q) {
    return p.sum < q.sum || (p.sum == q.sum && p.strict > q.strict);
}

// An edge without a bound never relaxes anything.
bool relaxes(const cdd_path_graph_t& g, uint32_t from, const cdd_path_graph_t::Edge& e) {
    return e.bound < dbm_infinity &&
           shorter(plus(g.distance[from], weight(e.bound)), g.distance[e.to]);
}

// Entry n is both head and sentinel, so an empty queue needs no case of its own. k must not be
// queued already: linking it twice would break the list.
void enqueue(cdd_path_graph_t& g, uint32_t k) {
    const uint32_t head = g.n;
    const uint32_t last = g.queuePrevious[head];
    g.queueNext[last] = k;
    g.queuePrevious[k] = last;
    g.queueNext[k] = head;
    g.queuePrevious[head] = k;
    g.queued[k] = 1;
}

void unqueue(cdd_path_graph_t& g, uint32_t k) {
    g.queueNext[g.queuePrevious[k]] = g.queueNext[k];
    g.queuePrevious[g.queueNext[k]] = g.queuePrevious[k];
    g.queued[k] = 0;
}

// The clocks' own links stay stale; enqueue writes both before they are read again.
void clear_queue(cdd_path_graph_t& g) {
    for (uint32_t k = 0; k < g.n; ++k) g.queued[k] = 0;
    g.queueNext[g.n] = g.n;
    g.queuePrevious[g.n] = g.n;
}

void thread_unlink(cdd_path_graph_t& g, uint32_t k) {
    g.threadNext[g.threadPrevious[k]] = g.threadNext[k];
    g.threadPrevious[g.threadNext[k]] = g.threadPrevious[k];
    g.attached[k] = 0;
    g.depth[k] = 0;
}

// Makes k the first child of parent. A subtree thereby stays one unbroken run of greater depths in
// the thread, which lets cdd_path_feasible dissolve it without child lists.
void thread_insert_after(cdd_path_graph_t& g, uint32_t parent, uint32_t k) {
    const uint32_t next = g.threadNext[parent];
    g.threadNext[k] = next;
    g.threadPrevious[k] = parent;
    g.threadPrevious[next] = k;
    g.threadNext[parent] = k;
    g.attached[k] = 1;
    g.depth[k] = g.depth[parent] + 1;
}

// After a negative cycle the distances mean nothing in particular, but any
// distances do as a start, provided every clock with an edge that can still
// relax its target is queued.
bool negative_cycle(cdd_path_graph_t& g) {
    clear_queue(g);
    for (uint32_t k = 0; k < g.n; ++k) {
        for (const cdd_path_graph_t::Edge& e : g.edges[k]) {
            if (relaxes(g, k, e)) {
                enqueue(g, k);
                break;
            }
        }
    }
    return false;
}

}  // namespace

void cdd_path_init() {
    cdd_path_init(cdd_package.clockCount);
}

void cdd_path_init(uint32_t n) {
    cdd_path_graph_t& g = cdd_package.path;
    g.n = n;
    g.distance.assign(n, Distance{0, 0});
    if (g.edges.size() < n) g.edges.resize(n);
    for (uint32_t k = 0; k < n; ++k) g.edges[k].clear();
    g.queueNext.assign(n + 1, n);
    g.queuePrevious.assign(n + 1, n);
    g.queued.assign(n, 0);
    g.threadNext.assign(n + 1, n);
    g.threadPrevious.assign(n + 1, n);
    g.depth.assign(n + 1, 0);
    g.attached.assign(n + 1, 0);
}

void cdd_path_add(uint32_t from, uint32_t to, dbm_bound_t bound) {
    cdd_path_graph_t& g = cdd_package.path;
    g.edges[from].push_back({to, bound});
    // An edge the distances already satisfy needs no visit now; if a later test shortens `from`,
    // that queues it anyway.
    if (g.queued[from] == 0 && relaxes(g, from, g.edges[from].back())) enqueue(g, from);
}

void cdd_path_remove(uint32_t from) {
    cdd_package.path.edges[from].pop_back();
}

bool cdd_path_feasible() {
    cdd_path_graph_t& g = cdd_package.path;
    const uint32_t root = g.n;
    // The tree is rebuilt by every test: every clock starts detached.
    g.threadNext[root] = root;
    g.threadPrevious[root] = root;
    g.depth[root] = 0;
    for (uint32_t k = 0; k < g.n; ++k) {
        g.attached[k] = 0;
        g.depth[k] = 0;
    }
    while (g.queueNext[root] != root) {
        const uint32_t b = g.queueNext[root];
        unqueue(g, b);
        // A clock queued before this test hangs from the virtual source.
        if (g.attached[b] == 0) thread_insert_after(g, root, b);
        for (const cdd_path_graph_t::Edge& e : g.edges[b]) {
            if (!relaxes(g, b, e)) continue;
            const uint32_t to = e.to;
            if (to == b) return negative_cycle(g);
            g.distance[to] = plus(g.distance[b], weight(e.bound));
            if (g.attached[to] != 0) {
                // Every clock below `to` now has an outdated distance; it gets
                // a better one through `to` again.
                const uint32_t limit = g.depth[to];
                uint32_t x = g.threadNext[to];
                while (x != root && g.depth[x] > limit) {
                    // b below `to` closes a negative cycle. Take edges 0 to 1 of {3, 0} and 1 to 0
                    // of {-3, 1}: clock 1 lowers clock 0 to {-3, 1}, clock 0 then offers clock 1
                    // {0, 1} against {0, 0}, and clock 0 is found below clock 1.
                    if (x == b) return negative_cycle(g);
                    const uint32_t next = g.threadNext[x];
                    if (g.queued[x] != 0) unqueue(g, x);
                    thread_unlink(g, x);
                    x = next;
                }
                thread_unlink(g, to);
            }
            thread_insert_after(g, b, to);
            if (g.queued[to] == 0) enqueue(g, to);
        }
    }
    return true;
}
