// The operator page: what the service has paid, to whom and what it refused, as plain HTML with
// SVG bar charts drawn here, so it reads in any browser with scripts off.
#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "host/BrivoService.h"
#include "server/RewardServer.h"

namespace rewards {

namespace {

// Goes through the text one character at a time, so a '&' that is already part of an entity is
// escaped again: "a<b" becomes "a&lt;b", and "&lt;" becomes "&amp;lt;". Pass raw text and escape
// it once. Both quote characters are covered because Bars also puts the result inside a quoted
// attribute.
std::string Esc(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '&': o += "&amp;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&#39;"; break;
      default: o += c;
    }
  }
  return o;
}

std::string Money(int64_t micros) { return host::BrivoService::FormatMicros(micros); }

// A horizontal bar chart: one bar per row, its label on the left and its value on the right.
std::string Bars(const std::string& title, const std::vector<std::pair<std::string, double>>& rows,
                 const std::function<std::string(double)>& show) {
  // Pixel columns: labels take 0 to 110, bars 110 to 470, and values start at 476 in the remaining
  // 90.
  const int rowH = 22, labelW = 110, barW = 360, valueW = 90;
  // The title takes 30 pixels and each row 22, so three rows give 96. An empty chart still
  // reserves one row (52 in all), which leaves room for the "nothing yet" text at y 44.
  const int h = 30 + rowH * int(std::max<size_t>(rows.size(), 1));
  double top = 0;
  for (const auto& r : rows) top = std::max(top, r.second);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" +
                    std::to_string(labelW + barW + valueW) + "\" height=\"" + std::to_string(h) +
                    "\" aria-label=\"" + Esc(title) + "\"><text x=\"0\" y=\"16\" font-size=\"14\" font-weight=\"bold\">" +
                    Esc(title) + "</text>";
  if (rows.empty()) svg += "<text x=\"0\" y=\"44\" font-size=\"13\">nothing yet</text>";
  int y = 30;
  for (const auto& [label, v] : rows) {
    // Widths are relative to the largest value and rounded: 50 against a top of 200 gives
    // int(90.5) = 90 pixels. When no row is above zero, top stays 0 and the test avoids dividing
    // by it.
    const int w = top > 0 ? int(v / top * barW + 0.5) : 0;
    char bar[256];
    // A positive value too small for a pixel is still drawn one pixel wide: 1 against 1000 rounds
    // to 0 and is raised to 1, so it differs from a true zero.
    std::snprintf(bar, sizeof bar,
                  "<text x=\"0\" y=\"%d\" font-size=\"12\">%s</text><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                  "fill=\"#2f7d4f\"/>",
                  y + 15, Esc(label).c_str(), labelW, y + 3, std::max(w, v > 0 ? 1 : 0), rowH - 6);
    svg += bar;
    svg += "<text x=\"" + std::to_string(labelW + barW + 6) + "\" y=\"" + std::to_string(y + 15) +
           "\" font-size=\"12\">" + Esc(show(v)) + "</text>";
    y += rowH;
  }
  return svg + "</svg>";
}

}  // namespace

// Builds the whole page as one string: headline figures, three charts, then the tables. Keys,
// reasons and player ids go through Esc. `front` holds the refusals made before the store was
// asked, counted by RewardServer::Refuse.
std::string OpsHtml(const OpsFigures& f, const std::map<std::string, int64_t>& front, bool postgres) {
  std::string h =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Reward service: operator page</title>"
      "<style>body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse;margin:8px 0 20px}"
      "td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}th{background:#eee}td.l,th.l{text-align:left}"
      ".figs span{display:inline-block;margin-right:28px;font-size:18px}section{margin-bottom:18px}</style></head><body>";
  h += "<h1>Reward service</h1><p>Store: " + std::string(postgres ? "PostgreSQL" : "SQLite") + "</p>";
  h += "<p class=\"figs\"><span id=\"players\">players " + std::to_string(f.players) + "</span><span id=\"credits\">credits " +
       std::to_string(f.credits) + "</span><span id=\"cash-paid\">cash paid " + Money(f.cashPaidMicros) +
       "</span><span id=\"coins-paid\">coins paid " + std::to_string(f.coinsPaid) + "</span><span id=\"refusals\">refusals " +
       std::to_string(f.refusals) + "</span></p>";

  std::vector<std::pair<std::string, double>> dayCash, dayCredits, eventCash;
  // Walked backwards, so the day charts run in the opposite order to the per-day table below,
  // which follows byDay as it comes.
  for (auto it = f.byDay.rbegin(); it != f.byDay.rend(); ++it) {
    dayCash.push_back({it->key, double(it->cashMicros)});
    dayCredits.push_back({it->key, double(it->credits)});
  }
  // Events that paid no cash are left out of this chart only; the per-event table still lists
  // them.
  for (const auto& r : f.byEvent)
    if (r.cashMicros > 0) eventCash.push_back({"event " + r.key, double(r.cashMicros)});
  // Chart values travel as doubles, which hold whole numbers exactly up to 2^53, so the cast back
  // prints the same micros within that range.
  auto money = [](double v) { return Money(int64_t(v)); };
  auto count = [](double v) { return std::to_string(int64_t(v)); };
  h += "<section>" + Bars("Money paid per day", dayCash, money) + "</section>";
  h += "<section>" + Bars("Credits per day", dayCredits, count) + "</section>";
  h += "<section>" + Bars("Money paid per event", eventCash, money) + "</section>";

  h += "<h2>Per day</h2><table id=\"by-day\"><tr><th class=\"l\">day</th><th>credits</th><th>cash</th><th>coins</th></tr>";
  for (const auto& r : f.byDay)
    h += "<tr><td class=\"l\">" + Esc(r.key) + "</td><td>" + std::to_string(r.credits) + "</td><td>" + Money(r.cashMicros) +
         "</td><td>" + std::to_string(r.coins) + "</td></tr>";
  h += "</table><h2>Per event</h2><table id=\"by-event\"><tr><th class=\"l\">event</th><th>credits</th><th>cash</th><th>coins</th></tr>";
  for (const auto& r : f.byEvent)
    h += "<tr><td class=\"l\">" + Esc(r.key) + "</td><td>" + std::to_string(r.credits) + "</td><td>" + Money(r.cashMicros) +
         "</td><td>" + std::to_string(r.coins) + "</td></tr>";
  h += "</table><h2>Refusals by reason</h2><table id=\"refusals-by-reason\"><tr><th class=\"l\">reason</th><th>count</th></tr>";
  for (const auto& [why, n] : f.refusalsByReason)
    h += "<tr><td class=\"l\">" + Esc(why) + "</td><td>" + std::to_string(n) + "</td></tr>";
  // The front's counts share the table with the store's reasons. The "request: " prefix keeps them
  // apart, as in "request: 401 stale timestamp". The headline refusals figure is f.refusals alone
  // and does not add them.
  for (const auto& [why, n] : front)
    h += "<tr><td class=\"l\">request: " + Esc(why) + "</td><td>" + std::to_string(n) + "</td></tr>";
  h += "</table><h2>Largest balances</h2><table id=\"largest\"><tr><th class=\"l\">player</th><th>cash</th><th>coins</th></tr>";
  for (const auto& t : f.largest)
    h += "<tr><td class=\"l\">" + Esc(t.userId) + "</td><td>" + Money(t.cashMicros) + "</td><td>" + std::to_string(t.coins) +
         "</td></tr>";
  h += "</table></body></html>\n";
  return h;
}

// The same figures as OpsHtml for programs. Cash appears both formatted and as whole micros, so a
// reader can calculate without parsing the display text.
std::string OpsJson(const OpsFigures& f, const std::map<std::string, int64_t>& front, bool postgres) {
  using nlohmann::json;
  auto rows = [](const std::vector<OpsFigures::Row>& v, const char* key) {
    // Created explicitly as an array so that no rows gives [] and not null; the objects below are
    // created explicitly for the same reason.
    json a = json::array();
    for (const auto& r : v)
      a.push_back({{key, r.key}, {"credits", r.credits}, {"cash", Money(r.cashMicros)}, {"cash_micros", r.cashMicros},
                   {"coins", r.coins}});
    return a;
  };
  json reasons = json::object();
  for (const auto& [why, n] : f.refusalsByReason) reasons[why] = n;
  json requests = json::object();
  for (const auto& [why, n] : front) requests[why] = n;
  json largest = json::array();
  for (const auto& t : f.largest)
    largest.push_back({{"user_id", t.userId}, {"cash", Money(t.cashMicros)}, {"cash_micros", t.cashMicros}, {"coins", t.coins}});
  return json{{"store", postgres ? "postgresql" : "sqlite"},
              {"players", f.players},
              {"credits", f.credits},
              {"refusals", f.refusals},
              {"cash_paid", Money(f.cashPaidMicros)},
              {"cash_paid_micros", f.cashPaidMicros},
              {"coins_paid", f.coinsPaid},
              {"by_day", rows(f.byDay, "day")},
              {"by_event", rows(f.byEvent, "event")},
              {"refusals_by_reason", reasons},
              {"request_refusals", requests},
              {"largest_balances", largest}}
      .dump();
}

}  // namespace rewards
