/*
 * Keeps one process-wide list of triangles and answers path and nearest-point queries over it.
 * Loading checks a description and feeds it triangle by triangle into that list, which marks the
 * neighbour links as stale; the next path query rebuilds them. A path query snaps both ends to
 * allowed triangles, searches the links for a chain of triangles, turns the chain's shared edges
 * into left and right portals and pulls a line tight through them. Point sampling needs only the
 * triangles, so it works without links.
 */
#include "engine/NavMesh.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <queue>
#include <sstream>
#include <stdexcept>

#include "engine/Debug.h"
#include "engine/JsonText.h"

namespace engine {

namespace {

struct Triangle {
    Vector3 v[3];
    int area = 0;
    Vector3 centre() const { return (v[0] + v[1] + v[2]) / 3.0f; }
};

// One direction of a neighbour relation; the neighbour's list holds the matching link back.
struct Link {
    int to = -1;
    Vector3 a, b;  // the shared edge
};

// The entries of `links` run parallel to `triangles` once Connect has run. An empty mesh counts as
// linked because there is nothing to connect.
struct Mesh {
    std::vector<Triangle> triangles;
    std::vector<std::vector<Link>> links;
    bool linked = true;
};

Mesh& M() {
    static Mesh m;
    return m;
}

// Compares squared lengths, so 1e-8 here means a distance of 1e-4.
bool Same(Vector3 a, Vector3 b) { return (a - b).SqrMagnitude() <= 1e-8f; }

// Compares every pair of triangles, nine edge pairings each, so the cost grows with the square of
// the count. The `linked` flag limits that to the first path query after a change.
void Connect() {
    Mesh& m = M();
    if (m.linked) return;
    const std::size_t n = m.triangles.size();
    m.links.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const Triangle& s = m.triangles[i];
            const Triangle& t = m.triangles[j];
            for (int e = 0; e < 3; ++e) {
                const Vector3 p = s.v[e], q = s.v[(e + 1) % 3];
                for (int f = 0; f < 3; ++f) {
                    const Vector3 r = t.v[f], u = t.v[(f + 1) % 3];
                    // Both directions count, so neighbours link whether or not they are wound the
                    // same way. Only whole edges match: a corner touching the middle of a longer
                    // edge makes no link.
                    if ((Same(p, r) && Same(q, u)) || (Same(p, u) && Same(q, r))) {
                        m.links[i].push_back({static_cast<int>(j), p, q});
                        m.links[j].push_back({static_cast<int>(i), p, q});
                    }
                }
            }
        }
    }
    m.linked = true;
}

// The shift needs an area in 0..31, which AddTriangle enforces. AllAreas (-1) becomes 32 set bits
// and admits every area; a mask of 5 admits areas 0 and 2.
bool Allowed(const Triangle& t, int areaMask) { return (static_cast<unsigned>(areaMask) >> t.area & 1u) != 0; }

// The point of the triangle nearest to p.
Vector3 ClosestOnTriangle(Vector3 p, const Triangle& t) {
    const Vector3 a = t.v[0], b = t.v[1], c = t.v[2];
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    // The tests run corner by corner and edge by edge, and the first region that contains p
    // decides. Dot products against ab and ac tell which side p is on, without projecting it
    // first.
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // Nearest to edge ab. With a (0,0,0), b (2,0,0), c (0,0,2) and p (1,5,-1), d1 is 2, d3 is -2
    // and vc is -8, so the factor is 2/4 and the result (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    // No corner or edge claimed p, so its projection falls inside; the three values are scaled
    // into weights that sum to 1.
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The allowed triangle nearest to p and the point on it; -1 when there is no allowed triangle.
int Nearest(Vector3 p, int areaMask, Vector3& point, float& distance) {
    int best = -1;
    distance = std::numeric_limits<float>::infinity();
    const auto& tris = M().triangles;
    for (std::size_t i = 0; i < tris.size(); ++i) {
        if (!Allowed(tris[i], areaMask)) continue;
        const Vector3 q = ClosestOnTriangle(p, tris[i]);
        const float d = Vector3::Distance(p, q);
        // The strict comparison keeps the lowest index on a tie, such as a point on a shared edge.
        // `point` is written only when a triangle is found.
        if (d < distance) {
            distance = d;
            point = q;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Twice the signed area of (a, b, c) seen from above: positive when c lies left of a→b.
float Cross(Vector3 a, Vector3 b, Vector3 c) { return (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z); }

// Pulls the walk tight through the portals (left, right pairs, the first and last being the end
// points themselves).
std::vector<Vector3> Funnel(const std::vector<std::pair<Vector3, Vector3>>& portals) {
    // Keeps a wedge from the apex to the tightest left and right points so far. In (x, z), from
    // (0,0) through the portal (-1,1), (1,1) to (4,2), the end lies right of the wedge, so (1,1)
    // becomes a corner and the result is (0,0), (1,1), (4,2).
    std::vector<Vector3> out;
    Vector3 apex = portals.front().first, left = apex, right = apex;
    std::size_t leftIndex = 0, rightIndex = 0;
    out.push_back(apex);
    // A side that crossed the other makes the other side's point the new apex; the scan goes on
    // from the portal after it.
    auto restart = [&](Vector3 corner, std::size_t index) {
        apex = left = right = corner;
        leftIndex = rightIndex = index;
        if (!Same(out.back(), apex)) out.push_back(apex);
        return index;
    };
    for (std::size_t i = 1; i < portals.size(); ++i) {
        const Vector3 l = portals[i].first, r = portals[i].second;
        // True when r narrows the wedge or lies on its edge; a point that would widen it is
        // ignored. While `right` still equals the apex the product is 0, so the first point is
        // accepted.
        if (Cross(apex, right, r) >= 0) {
            if (!Same(apex, right) && Cross(apex, left, r) >= 0) {
                // The returned index is that of the corner's portal, and the loop's own increment
                // then moves to the one after it.
                i = restart(left, leftIndex);
                continue;
            }
            right = r;
            rightIndex = i;
        }
        if (Cross(apex, left, l) <= 0) {
            if (!Same(apex, left) && Cross(apex, right, l) <= 0) {
                i = restart(right, rightIndex);
                continue;
            }
            left = l;
            leftIndex = i;
        }
    }
    const Vector3 end = portals.back().first;
    // A path whose start and end coincide still gets two corners.
    if (!Same(out.back(), end) || out.size() == 1) out.push_back(end);
    return out;
}

// Replacing the whole mesh also discards the triangles a failed load had already added.
void Fail(const std::string& why) {
    M() = Mesh{};
    Debug::LogError("navigation mesh: " + why + "; the mesh is empty");
}

}  // namespace

void NavMesh::AddTriangle(Vector3 a, Vector3 b, Vector3 c, int area) {
    if (area < 0 || area > 31) throw std::invalid_argument("navigation area " + std::to_string(area) + " is not in 0..31");
    Triangle t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.area = area;
    M().triangles.push_back(t);
    // Triangles may be added one after another cheaply, since linking waits for the next path
    // query.
    M().linked = false;
}

void NavMesh::Clear() { M() = Mesh{}; }

int NavMesh::triangleCount() { return static_cast<int>(M().triangles.size()); }

bool NavMesh::Load(std::string_view json) {
    Clear();
    std::string error;
    const nlohmann::json doc = ParseJson(json, &error);
    if (doc.is_discarded()) {
        Fail("not JSON (" + error + ")");
        return false;
    }
    if (!doc.is_object() || !doc.contains("vertices") || !doc["vertices"].is_array() || !doc.contains("triangles") ||
        !doc["triangles"].is_array()) {
        Fail("needs arrays \"vertices\" and \"triangles\"");
        return false;
    }
    std::vector<Vector3> vertices;
    for (const auto& v : doc["vertices"]) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
            Fail("vertex " + std::to_string(vertices.size()) + " is not three numbers");
            return false;
        }
        const Vector3 p{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        // A number that is valid JSON can still be too large for a float, such as 1e39.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            Fail("vertex " + std::to_string(vertices.size()) + " is not finite");
            return false;
        }
        vertices.push_back(p);
    }
    std::size_t index = 0;
    for (const auto& t : doc["triangles"]) {
        const std::string name = "triangle " + std::to_string(index++);
        if (!t.is_array() || (t.size() != 3 && t.size() != 4)) {
            Fail(name + " needs three vertex indices and an optional area");
            return false;
        }
        // The zero in the fourth slot is the area of a triangle that names none.
        long long ids[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (!t[k].is_number_integer()) {
                Fail(name + " holds a value that is no whole number");
                return false;
            }
            ids[k] = t[k].get<long long>();
        }
        for (int k = 0; k < 3; ++k) {
            // Checked while still signed and wide, so a negative index cannot turn into a large
            // valid-looking one in the cast below.
            if (ids[k] < 0 || ids[k] >= static_cast<long long>(vertices.size())) {
                Fail(name + " names vertex " + std::to_string(ids[k]) + ", which does not exist");
                return false;
            }
        }
        if (ids[3] < 0 || ids[3] > 31) {
            Fail(name + " has area " + std::to_string(ids[3]) + ", outside 0..31");
            return false;
        }
        // The corners are copied by value, so shared indices are forgotten and neighbours are
        // found again by position.
        AddTriangle(vertices[static_cast<std::size_t>(ids[0])], vertices[static_cast<std::size_t>(ids[1])],
                    vertices[static_cast<std::size_t>(ids[2])], static_cast<int>(ids[3]));
    }
    return true;
}

bool NavMesh::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // An unreadable file also empties a mesh that was loaded before.
        Fail("cannot read " + path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Load(text.str());
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
    // Cleared first, so an early return leaves the path invalid and without corners.
    path.ClearCorners();
    Connect();
    const Mesh& m = M();
    Vector3 start{};
    float startDistance = 0;
    const int first = Nearest(sourcePosition, areaMask, start, startDistance);
    if (first < 0 || startDistance > kEndpointReach) return false;
    Vector3 end{};
    float endDistance = 0;
    // The distance to the target is not limited here; it only decides between complete and partial
    // further down.
    const int goal = Nearest(targetPosition, areaMask, end, endDistance);

    // A* over the triangles of the start's island; `best` keeps the explored triangle nearest to
    // the target for a partial path.
    const std::size_t n = m.triangles.size();
    std::vector<float> g(n, std::numeric_limits<float>::infinity());
    std::vector<int> from(n, -1);
    std::vector<bool> closed(n, false);
    using Item = std::pair<float, int>;
    // `greater` puts the lowest estimate on top. A triangle whose cost improves is pushed again
    // instead of updated, and the outdated entry is skipped once the triangle is closed.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    g[static_cast<std::size_t>(first)] = 0;
    open.push({Vector3::Distance(m.triangles[static_cast<std::size_t>(first)].centre(), targetPosition), first});
    int reached = -1;
    int best = first;
    float bestDistance = std::numeric_limits<float>::infinity();
    Vector3 bestPoint = start;
    while (!open.empty()) {
        const int at = open.top().second;
        open.pop();
        const auto ua = static_cast<std::size_t>(at);
        if (closed[ua]) continue;
        closed[ua] = true;
        // Measured for each triangle as it closes. If the goal is never reached, the loop exhausts
        // the island, so `best` is its nearest triangle.
        const Vector3 near = ClosestOnTriangle(targetPosition, m.triangles[ua]);
        const float d = Vector3::Distance(near, targetPosition);
        if (d < bestDistance) {
            bestDistance = d;
            best = at;
            bestPoint = near;
        }
        if (at == goal) {
            reached = at;
            break;
        }
        const Vector3 c = m.triangles[ua].centre();
        for (const auto& link : m.links[ua]) {
            const auto ut = static_cast<std::size_t>(link.to);
            if (closed[ut] || !Allowed(m.triangles[ut], areaMask)) continue;
            const Vector3 next = m.triangles[ut].centre();
            // Cost is the distance between centres, so the chain chosen is not necessarily the one
            // with the shortest tightened line.
            const float cost = g[ua] + Vector3::Distance(c, next);
            if (cost < g[ut]) {
                g[ut] = cost;
                from[ut] = at;
                open.push({cost + Vector3::Distance(next, targetPosition), link.to});
            }
        }
    }
    // A target on the mesh within reach of the start's island gives a complete path; one beyond
    // the mesh's reach or on another island a partial one to the nearest reachable point.
    const bool complete = reached >= 0 && endDistance <= kEndpointReach;
    const int last = reached >= 0 ? reached : best;
    if (reached < 0) end = bestPoint;

    std::vector<int> chain;
    // The start triangle keeps -1 as its predecessor, which ends the walk back.
    for (int t = last; t >= 0; t = from[static_cast<std::size_t>(t)]) chain.push_back(t);
    std::reverse(chain.begin(), chain.end());
    std::vector<std::pair<Vector3, Vector3>> portals;
    portals.emplace_back(start, start);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const auto& tri = m.triangles[static_cast<std::size_t>(chain[i])];
        for (const auto& link : m.links[static_cast<std::size_t>(chain[i])]) {
            if (link.to != chain[i + 1]) continue;
            const Vector3 c = tri.centre();
            const Vector3 mid = (link.a + link.b) * 0.5f;
            // Both triangles store the shared edge in the same point order, so left and right must
            // be worked out from the direction of travel, here from the centre to the middle of
            // the edge. Swapped sides would break the funnel's tests.
            if (Cross(c, mid, link.a) > 0) portals.emplace_back(link.a, link.b);
            else portals.emplace_back(link.b, link.a);
            break;
        }
    }
    // The end as a portal of no width forces the funnel to settle any remaining turn.
    portals.emplace_back(end, end);
    path.corners_ = Funnel(portals);
    path.status_ = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    hit.distance = std::numeric_limits<float>::infinity();
    Vector3 point{};
    float distance = 0;
    const int t = Nearest(sourcePosition, areaMask, point, distance);
    // Written as a negated comparison so that a NaN limit also counts as a miss.
    if (t < 0 || !(distance <= maxDistance)) return false;
    hit.position = point;
    hit.distance = distance;
    // Area 3 gives the mask 8, which can be passed back as an area mask.
    hit.mask = static_cast<int>(1u << M().triangles[static_cast<std::size_t>(t)].area);
    hit.hit = true;
    return true;
}

}  // namespace engine
