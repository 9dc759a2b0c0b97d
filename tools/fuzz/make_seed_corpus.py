#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets to tests/fuzz/corpus/<Name>/.

Run from the repository root: python3 tools/fuzz/make_seed_corpus.py
The envelopes carry their real SHA-256 digests (laboratory id, parameters and response joined
by line feeds), so the import and library seeds reach past the digest check.
"""
import hashlib
import json
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CORPUS = os.path.join(ROOT, "tests", "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def envelope(laboratory, destination, title, parameters, response, created="2025-03-14T09:26:53Z",
             identifier="6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B"):
    digest = hashlib.sha256("\n".join([laboratory, parameters, response]).encode("utf-8")).hexdigest()
    return {
        "schema_version": "1.0",
        "id": identifier,
        "laboratory_id": laboratory,
        "destination": destination,
        "title": title,
        "subtitle": "seed",
        "notes": "",
        "created_at": created,
        "parameters_json": parameters,
        "response_json": response,
        "summary_metrics": {"Delta": "0.52", "Net premium": "$4.20"},
        "content_sha256": digest,
    }


def pretty(value):
    return json.dumps(value, indent=4, sort_keys=True, ensure_ascii=False) + "\n"


modeler = envelope("derivatives_modeler", "modeler", "Long straddle",
                   pretty({"strategy": "long_straddle", "underlying_price": 142.0}),
                   pretty({"metrics": {"max_loss": -820.5}}))
forecast = envelope("nimbo_forecast", "nimboForecast", "GARCH forecast", "{}", "{\"h\": 21}",
                    identifier="0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9")

write("ImportEnvelope", "modeler", pretty(modeler))
write("ImportEnvelope", "forecast", pretty(forecast))
write("ImportEnvelope", "unicode", pretty(envelope("intelligence_research", "intelligence",
                                                   "Résumé σ ✓", "{}", "{\"note\": \"√L €\"}")))
write("LibraryFile", "two", pretty([modeler, forecast]))
write("LibraryFile", "empty", "[]\n")

write("JsonReader", "order", json.dumps({
    "symbol": "SPY", "quantity": 3, "side": "sell", "placed_at": "2026-11-26T16:34:07Z",
    "filled_at": None, "active": True,
    "legs": [{"strike": 101.5, "contracts": 9007199254740993}, {"strike": 12, "contracts": 1,
                                                               "label": "wing"}],
    "marks": {"21": 0.25, "5": 0.5}, "hedge": {"strike": 99.0, "contracts": -2}}))
write("JsonReader", "nested", "[[[{\"a\": [1, 2.5e-3, -0.0, true, null, \"\\u00e9\"]}]]]")
write("JsonReader", "milliseconds", "{\"symbol\": \"QQQ\", \"quantity\": 1, \"side\": \"buy\", "
      "\"placed_at\": \"2026-11-26T16:34:07.379Z\", \"legs\": [], \"marks\": {}, \"active\": false}")

for index, text in enumerate(["2025-03-14T09:26:53Z", "2025-03-14T11:26:53+02:00",
                              "2025-03-14T09:26:53.123456Z", "9999-12-31T23:59:59Z",
                              "0001-01-01T00:00:00Z", "2024-02-29T23:59:59-11:30"]):
    write("Iso8601", "date%d" % index, text)

for index, (value, template) in enumerate([(0.125, "%.2f"), (-12.5, "$%+.1f%%"), (1e21, "%g"),
                                           (2.6, "%d days"), (3.14159, "%08.3f"),
                                           (5e-324, "%.1074f"), (1.0, "%.1100f")]):
    write("NumberFormat", "template%d" % index, struct.pack("<d", value) + template.encode())
for index, text in enumerate(["3.5", " -2.25e-3 ", "+17", ".5", "1e308", "12abc"]):
    write("NumberFormat", "text%d" % index, text)

write("ModelerReplies", "scenario", json.dumps({
    "scenario": {"strategy": "bull_call_spread", "underlying_price": 142, "dte_days": 45,
                 "implied_volatility_pct": 28.5, "risk_free_rate_pct": 4.5,
                 "dividend_yield_pct": 0.5, "strike_k1": 140, "strike_k2": 150},
    "perspective": "time", "title": "Spread Over Time", "explanation": "Priced on the grid."}))
write("ModelerReplies", "render", json.dumps({
    "strategy": "long_put", "perspective": "volatility",
    "plot": {"data": [{"type": "surface", "name": "A", "x": [240, 260], "y": [0, 45],
                       "z": [[1, 2], [3, 4]]}]},
    "title": "Vol surface", "subtitle": "seed", "didactic": {"one": "two"}}))
write("ModelerReplies", "surface", json.dumps({
    "scenario": {"perspective": "time", "title": "Straddle over time",
                 "parameters": {"strategy": "long_straddle", "underlying_price": 245,
                                "strike_k1": 245, "dte_days": 30, "implied_volatility_pct": 36,
                                "risk_free_rate_pct": 4.5, "dividend_yield_pct": 0}},
    "preferred_view": "3d",
    "interactive_plot": {"disclosure": "Theoretical.", "data": [
        {"type": "surface", "name": "Combined Strategy", "x": [200, 245, 290], "y": [0, 15, 30],
         "z": [[40, 5, 40], [42, 9, 42], [45, 14, 45]]},
        {"type": "surface", "name": "Call leg", "x": [200, 290], "y": [0, 30],
         "z": [[0, 45], [2, 47]]}]},
    "didactic": {"strategy_title": "Long straddle", "narrative": "Time decay.",
                 "perspective_name": "Time"}}))
write("ModelerReplies", "comparison", json.dumps({
    "scenario_a_value": 5.25, "scenario_b_value": 6.5, "total_change": 1.25,
    "attribution": {"delta_pnl": 0.8, "gamma_pnl": 0.1, "vega_pnl": 0.3, "theta_pnl": -0.05}}))

write("AccountReplies", "session", json.dumps({
    "authenticated": True, "account_id": "acct_123", "email": "a@example.com",
    "email_is_private_relay": False,
    "identities": [{"provider": "apple", "subject": "apple-subject"}], "watchlist": [],
    "session_token": "tok", "recovery_pass_key": "yrv_pass_abc"}))
write("AccountReplies", "start", json.dumps({"authorize_url": "https://accounts.example/a?x=1"}))
write("AccountReplies", "callback", "yarvo-mac://auth?state=s1&ticket=a%2Bb%20c")

# Replies as the head and body readers take them: the first byte picks the size of the pieces
# the rest arrives in (1 + byte % 16).
write("HttpReply", "chunked", b"\x07HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      b"4;x=y\r\nwiki\r\n5\r\npedia\r\n0\r\nX-Trailer: 1\r\n\r\n")
write("HttpReply", "interim", b"\x01HTTP/1.1 100 Continue\r\n\r\n"
      b"HTTP/1.0 200 OK\nX-Folded: a\n b\n\nuntil close")
write("HttpReply", "length", b"\x03HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
write("HttpReply", "nocontent", b"\x05HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n")

# Documents one item past a list's limit, for the scan that bounds them: the follow-ups (100),
# a grid's rows (200 points each, a row shares its list's limit) and a position's legs (200).
write("JsonBounds", "followups.json", json.dumps({
    "answer": "ok", "suggested_followups": ["Why?"] * 101, "citations": [{"title": "S"}] * 3}))
write("JsonBounds", "grid.json", json.dumps({"z": [[1] * 201] * 3, "x": [0, 1, 2, 3, 4]}))
write("JsonBounds", "legs.json", json.dumps({
    "request": {"position": {"legs": [{"id": "a"}] * 201}, "checkpoints": []}}))


# The laboratories' readers. Seeds come from the committed resources, shrunk to a few entries
# per list so that each stays small while keeping every record's shape.
def shrink(value, keep=3):
    if isinstance(value, list):
        return [shrink(item, keep) for item in value[:keep]]
    if isinstance(value, dict):
        return {key: shrink(item, keep) for key, item in value.items()}
    return value


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def resource(*parts):
    with open(os.path.join(ROOT, "resources", *parts), encoding="utf-8") as source:
        return json.load(source)


write("IntelligenceReplies", "answer", json.dumps({
    "answer": "SPY skew is steep.",
    "narrative": "## Skew\n\nPut wing **rich** versus calls; see [CBOE](https://www.cboe.com/x).\n\n"
                 "- observed: 25-delta risk reversal -4.1\n- modeled: `garch_t8` fit\n\n"
                 "| Tenor | IV |\n|---|---|\n| 30d | 18.2% |\n| 60d | 19.0% |\n\n---\n1. first\n2. second",
    "symbol": "SPY", "session": "s-1", "classification": "research", "data_boundary": "delayed",
    "inference_used": True, "provenance_note": "seed", "response_mode": "research",
    "epistemic_breakdown": {"observed": ["spot 512.3"], "modeled": ["iv 18%"],
                            "limitations": ["delayed quotes"]},
    "citations": [{"kind": "source", "title": "CBOE", "source": "cboe", "date": "2026-11-26",
                   "url": "https://www.cboe.com/x"}],
    "suggested_followups": ["Show the 60d smile", "Compare with QQQ"],
    "scenario_diff": {"previous_summary": "a", "current_summary": "b",
                      "delta_option_premium_per_share": 0.42,
                      "delta_option_premium_per_contract": 42.0, "previous_breakeven": 101.5,
                      "current_breakeven": 102.0},
    "modeler_handoff": {"available": True, "symbol": "SPY", "strategy": "long_call",
                        "strikes": [515], "dte_days": 30, "expiration_date": "2026-12-26",
                        "expiration_kind": "monthly", "implied_volatility_pct": 18.2,
                        "needs_spot": False, "illustrative_prompt": "Price a call"},
    "visualization": {"strategy": "long_call", "perspective_name": "payoff",
                      "scenario": {"strategy": "long_call", "underlying_price": 512.3,
                                   "strike_k1": 515, "dte_days": 30,
                                   "implied_volatility_pct": 18.2},
                      "title": "Long call", "subtitle": "seed", "explanation": "seed",
                      "didactic": {"one": "two"}}}))
write("IntelligenceReplies", "unknown_structure", json.dumps({
    "answer": "x", "visualization": {"strategy": "jade_lizard", "title": "Jade lizard",
                                     "scenario": {"underlying_price": 100}}}))

exhibit = resource("comparative", "ComparativeReferenceExhibit.json")
write("ComparativeRecords", "exhibit", compact(shrink(exhibit, 4)))
write("ComparativeRecords", "saved_list", json.dumps([{
    "id": exhibit["artifact"]["output_sha256"], "title": "SYNTH 100 PUT",
    "savedAt": "2026-11-16T21:00:00Z", "response": shrink(exhibit, 2)}]))
write("ComparativeRecords", "error", json.dumps({"error": "strike must be positive",
                                                 "error_code": "invalid_request"}))
with open(os.path.join(ROOT, "tests", "ComparativeValuation", "fixtures",
                       "ComparativeCapabilities.json"), encoding="utf-8") as source:
    write("ComparativeRecords", "capabilities", compact(json.load(source)))
write("ComparativeRecords", "replay", compact({
    "replay": {"reproduced": True, "input_sha256_match": True, "output_sha256_match": True,
               "original_output_sha256": exhibit["artifact"]["output_sha256"],
               "replayed_output_sha256": exhibit["artifact"]["output_sha256"],
               "max_abs_price_diff": 0.0, "max_abs_greek_diff": 1e-12,
               "replayed_artifact": shrink(exhibit["artifact"], 2)},
    "markdown_report": "# Replay"}))
# A saved list whose second entry no longer reads (an engine id that is a number): the first
# stays, stored again without the fraction of a second of its "generated_at".
readable = {"id": "a-1", "title": "SYNTH 100 PUT", "savedAt": "2026-11-16T21:00:00Z",
            "response": shrink(exhibit, 2)}
unreadable = json.loads(json.dumps(readable))
unreadable["response"]["artifact"]["result"]["engines"][0]["engine_id"] = 1e18
write("ComparativeRecords", "saved_list_set_aside", json.dumps([readable, unreadable]))

write("ForecastAnalyses", "catalog", pretty(resource("nimbo", "nimbo_catalog.json")))
for name in ["nimbo_panel_242", "nimbo_goog_148", "nimbo_spy_94", "nimbo_synthetic_regime"]:
    write("ForecastAnalyses", name, compact(shrink(resource("nimbo", name + ".json"))))

presets = resource("PositionAttributionPresets.json")
first = presets["presets"][0]
write("PositionRecords", "presets", compact(shrink(dict(presets, presets=[first]), 2)))
for key in ["export_record", "request", "report", "scenario_report"]:
    write("PositionRecords", key, compact(shrink(first[key])))
# Payloads that only a live service hydrates; offline the import refuses them.
write("PositionRecords", "strategy_analysis", json.dumps({"natural_bid": 1.25, "legs": []}))
write("PositionRecords", "option_model_request", json.dumps({
    "underlying_symbol": "NVDA", "expiration_resolution": "monthly"}))

# Edits of each target's bundled base documents (a first byte below 8 picks the base; then three
# bytes an edit: what, and which node). A few per base, from a fixed digest so the corpus stays
# the same from run to run.
for target, bases in [("IntelligenceReplies", 1), ("ComparativeRecords", 2), ("ForecastAnalyses", 5),
                      ("PositionRecords", 5)]:
    for base in range(bases):
        edits = hashlib.sha256(("%s-%d" % (target, base)).encode()).digest()[:12]
        write(target, "edits%d" % base, bytes([base]) + edits)
