/*
 * Keeps a tree of path segments for each HTTP method and answers a request in two steps: Prepare
 * matches the path and returns a Plan, and Execute turns that Plan into a response. Groups collect
 * a prefix and handlers and pass them to AddRoute, which copies the global chain as it stands, so
 * Use must come before the routes it is to cover. Prepare and Execute read the trees and chains
 * without a lock, so registration has to be finished before requests run on other threads.
 */
#include "internal/router/engine.hpp"

#include "internal/util/strings.hpp"

#include <stdexcept>

namespace pos::router {

// One position in a path. It has any number of fixed children but a single parameter child, and
// route stays null unless a registered path ends here. The pointer does not own the Route; routes_
// does.
struct Engine::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> fixed;
  std::string param_name;
  std::unique_ptr<Node> param;
  const Route* route = nullptr;
};

namespace {

// "/a/b" gives "a", "b"; "/a/" gives "a" and an empty segment, which is what makes a trailing
// slash a different path. The views point into the argument, which must outlive them.
std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> segs;
  size_t i = 1;  // paths start with '/'
  // With <= the position just past a final slash still yields its empty segment, so "/" gives one
  // segment rather than none.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    segs.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return segs;
}

// Leaves exactly one slash at the seam when neither part brings extra ones: "/api/" and "orders"
// give "/api/orders". An empty second part leaves the first unchanged, or "/" if both are empty.
std::string JoinPaths(std::string_view a, std::string_view b) {
  if (b.empty()) return std::string(a.empty() ? "/" : a);
  std::string out(a);
  if (!out.empty() && out.back() == '/') out.pop_back();
  if (b.front() != '/') out.push_back('/');
  out.append(b);
  return out;
}

// Percent-encodes what may not stand in a path as it is.
std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  // The unsigned type keeps ch >> 4 within 0 to 15 for bytes above 127, so kHex is not indexed out
  // of bounds. A space, 0x20, becomes "%20".
  for (unsigned char ch : path) {
    const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    const bool keep =
        alnum || std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(ch)) != std::string_view::npos;
    if (keep) {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      out.push_back(kHex[ch >> 4]);
      out.push_back(kHex[ch & 15]);
    }
  }
  return out;
}

// The redirect body quotes the location; the query comes from the client.
std::string HtmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Quotes matter because the location is placed inside a double-quoted href attribute.
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(ch);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> DecodePath(std::string_view raw) { return util::PercentDecode(raw); }

// The new group gets its own copy of the handlers, so a later Use on the parent does not reach it.
RouterGroup RouterGroup::Group(std::string_view relative, HandlersChain middleware) const {
  HandlersChain h = handlers_;
  for (auto& m : middleware) h.push_back(std::move(m));
  return RouterGroup(engine_, JoinPaths(prefix_, relative), std::move(h));
}

// Registers at once with the group's handlers of this moment, placing the route's handler last; a
// later Use on the group does not change the route.
void RouterGroup::Handle(std::string_view method, std::string_view relative, HandlerFunc handler,
                         Execution execution, std::size_t body_limit) const {
  HandlersChain chain = handlers_;
  chain.push_back(std::move(handler));
  engine_->AddRoute(std::string(method), JoinPaths(prefix_, relative), std::move(chain), execution, body_limit);
}

// Defined here, where Node is complete: destroying the unique_ptr<Node> values in trees_ would not
// compile from the header's forward declaration.
Engine::Engine() = default;
Engine::~Engine() = default;

// Routes copy global_ when they are added, while unmatched requests read not_found_chain_
// directly. Middleware added after a route therefore runs for unmatched requests but not for that
// route.
void Engine::Use(HandlerFunc middleware) {
  global_.push_back(middleware);
  not_found_chain_.push_back(std::move(middleware));
}

RouterGroup Engine::Group(std::string_view prefix, HandlersChain middleware) {
  return RouterGroup(this, std::string(prefix), std::move(middleware));
}

void Engine::AddRoute(std::string method, std::string path, HandlersChain chain, Execution execution,
                      std::size_t body_limit) {
  auto route = std::make_unique<Route>();
  route->method = method;
  route->path = path;
  route->chain = global_;
  for (auto& h : chain) route->chain.push_back(std::move(h));
  route->execution = execution;
  route->body_limit = body_limit;

  auto& root = trees_[method];
  if (!root) root = std::make_unique<Node>();
  Node* n = root.get();
  for (auto seg : Split(path)) {
    if (!seg.empty() && seg.front() == ':') {
      std::string name(seg.substr(1));
      if (!n->param) {
        n->param = std::make_unique<Node>();
        n->param_name = name;
      } else if (n->param_name != name) {
        // A node has one parameter name, so "/orders/:id" and "/orders/:order/items" cannot both
        // be registered.
        throw std::logic_error("conflicting parameter names at " + path);
      }
      n = n->param.get();
    } else {
      auto it = n->fixed.find(seg);
      if (it == n->fixed.end()) it = n->fixed.emplace(std::string(seg), std::make_unique<Node>()).first;
      n = it->second.get();
    }
  }
  if (n->route) throw std::logic_error("duplicate route " + method + " " + path);
  // The raw pointer survives the move below and any growth of routes_, since only the unique_ptr
  // moves and the Route stays in place.
  n->route = route.get();
  routes_.push_back(std::move(route));
}

const Route* Engine::Find(const std::string& method, std::string_view path, PathParams& params) const {
  auto tree = trees_.find(method);
  if (tree == trees_.end() || path.empty() || path.front() != '/') return nullptr;
  const auto segs = Split(path);
  // Depth-first: fixed child first, then the parameter, undoing on failure.
  auto walk = [&](auto& self, const Node* n, size_t depth) -> const Route* {
    // Null when the path is merely the beginning of a longer route, which sends the caller on to
    // its next choice.
    if (depth == segs.size()) return n->route;
    const auto seg = segs[depth];
    if (auto it = n->fixed.find(seg); it != n->fixed.end()) {
      // A dead end falls through to the parameter. With /orders/void and /orders/:id/refund, the
      // path /orders/void/refund fails under "void" and then matches with id = "void".
      if (const Route* r = self(self, it->second.get(), depth + 1)) return r;
    }
    // A parameter never takes an empty segment, so "/orders/" does not match "/orders/:id".
    if (n->param && !seg.empty()) {
      params.emplace_back(n->param_name, std::string(seg));
      if (const Route* r = self(self, n->param.get(), depth + 1)) return r;
      params.pop_back();
    }
    return nullptr;
  };
  return walk(walk, tree->second.get(), 0);
}

Plan Engine::Prepare(const Request& req) const {
  Plan plan;
  std::string_view target(req.target().data(), req.target().size());
  std::string_view raw_path = target.substr(0, target.find('?'));
  auto decoded = DecodePath(raw_path);
  // Malformed escapes do not fail the request here; the path is matched as it was sent.
  plan.path = decoded ? *decoded : std::string(raw_path);
  const std::string method(req.method_string());

  if (const Route* r = Find(method, plan.path, plan.params)) {
    plan.kind = Plan::Kind::Route;
    plan.route = r;
    plan.execution = r->execution;
    return plan;
  }
  plan.params.clear();
  // A trailing-slash mismatch is redirected without running the chain.
  if (method != "CONNECT" && !plan.path.empty() && plan.path != "/") {
    std::string alt = plan.path;
    if (alt.back() == '/') {
      alt.pop_back();
    } else {
      alt.push_back('/');
    }
    PathParams ignored;
    if (Find(method, alt, ignored)) {
      plan.kind = Plan::Kind::Redirect;
      // The route's path, escaped again, with the query as sent.
      plan.location = EscapePath(alt);
      // A bare "?" with nothing after it is dropped; otherwise substr(q) carries the question mark
      // along.
      if (auto q = target.find('?'); q != std::string_view::npos && q + 1 < target.size()) {
        plan.location.append(target.substr(q));
      }
      return plan;
    }
  }
  plan.kind = Plan::Kind::NotFound;
  return plan;
}

void Engine::Execute(const Plan& plan, const Request& req, Response& res) const {
  std::string_view target(req.target().data(), req.target().size());
  auto q = target.find('?');
  std::string_view raw_query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);

  if (plan.kind == Plan::Kind::Redirect) {
    const bool get = req.method() == http::verb::get;
    // A 307 obliges the client to repeat the same method and body, whereas a 301 may be followed
    // with a GET.
    res.result(get ? http::status::moved_permanently : http::status::temporary_redirect);
    res.set(http::field::location, plan.location);
    if (get) {
      res.set(http::field::content_type, "text/html; charset=utf-8");
      res.body() = "<a href=\"" + HtmlEscape(plan.location) + "\">Moved Permanently</a>.\n\n";
    }
    return;
  }

  Context c(req, res, plan.path, raw_query);
  if (plan.body_over_limit) c.MarkBodyOverLimit();
  if (plan.kind == Plan::Kind::Route) {
    c.Reset(&plan.route->chain, plan.params);
    c.Next();
    if (!c.Written() && res.result_int() == 0) res.result(http::status::ok);
    return;
  }
  // Unmatched: the global chain runs, then the plain-text 404 unless it answered.
  res.result(http::status::not_found);
  c.Reset(&not_found_chain_, {});
  c.Next();
  // Both tests are needed: middleware that only changed the status, without writing a body, keeps
  // its answer.
  if (!c.Written() && res.result() == http::status::not_found) {
    res.set(http::field::content_type, "text/plain");
    res.body() = "404 page not found";
  }
}

}  // namespace pos::router
