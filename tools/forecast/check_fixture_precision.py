#!/usr/bin/python3
"""Checks that the bundled forecast fixtures show no digit a second draw would change.

The final analyses' GARCH fans and parameter bootstraps are drawn again from streams of another
salt (the generator seeds every such stream by its fit window and a salt) and compared with what
resources/nimbo/*.json hold:

- every fan quantile of a GARCH card (its horizons and its trajectory) lies within 0.1 vol point
  of the second draw's, and every calibrated one within 0.1 point times the factor that widens it
  of the second draw's raw fan widened by the factors the card publishes (at a trajectory session,
  those the horizon rule of the limitations gives);
- every bootstrap interval end is the first draw's quantile (the one the generator takes for
  that end) rounded to the decimals its Monte Carlo error supports, and the second draw's quantile
  lies within half a unit of that last decimal (so the two agree to the digits shown, up to
  rounding at the boundary between two texts); an end at a bound that more than 5 % of the refits
  sit on is that bound in both draws; the refits at a bound (counted in the intervals at that
  bound) are the ones counted.

The fits are made again on the fit windows the generator wrote beside the tests
(tests/NimboLaboratory/data/nimbo_fit_windows.json). Nothing is written. It takes a while: the
bootstraps alone are 64,000 GARCH refits. Run from the repository root:

    /usr/bin/python3 tools/forecast/check_fixture_precision.py [salt]
"""

import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # it writes nothing, not even a compiled generator
import generate_fixtures as generator  # noqa: E402

FIXTURES = ("nimbo_goog_148", "nimbo_spy_94", "nimbo_panel_242", "nimbo_synthetic_regime")
FAN_TOLERANCE = 0.1
INTERVALS = (("persistence", "persistence_90"), ("alpha", "alpha_90"),
             ("long_run_vol_pct", "long_run_vol_pct_90"))


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def fan_difference(document, window, salt):
    """The largest difference between a GARCH card's fan quantile in the fixture and in a draw of
    another salt, relative to the tolerance of that quantile, and where it is. A calibrated
    quantile is compared with the second draw's raw fan widened by the factors the card
    publishes (at a trajectory session, those the stated horizon rule gives), so its tolerance
    is FAN_TOLERANCE times the largest factor."""
    generator.SEED_SALT = salt
    worst = (0.0, "")
    for card in document["estimators"]:
        method = card["method"]
        if method not in ("garch_t8", "garch_normal"):
            continue
        student_t = method == "garch_t8"
        fans = generator.final_fans(generator.fit_garch(window, student_t), student_t, method,
                                    window)
        calibrations = {int(key): (detail["inflation_factors"], detail["calibration_status"])
                        for key, detail in card["horizons"].items()}
        shown = []
        for key, detail in card["horizons"].items():
            shown.append((int(key), detail["raw_vol_pct_quantiles"], None, "horizon " + key))
            shown.append((int(key), detail["calibrated_vol_pct_quantiles"],
                          detail["inflation_factors"], "calibrated horizon " + key))
        for step in document["trajectories"].get(method, []):
            s = step["session"]
            shown.append((s, step["raw_vol_pct"], None, "session %d" % s))
            shown.append((s, step["calibrated_vol_pct"],
                          generator.session_calibration(calibrations, s)[0],
                          "calibrated session %d" % s))
        for session, quantiles, factors, where in shown:
            drawn_fan = fans[session - 1]
            tolerance = FAN_TOLERANCE
            if factors is not None:
                drawn_fan = generator.calibrated_fan(drawn_fan, factors)
                tolerance *= max(max(f, 1 / f) for f in factors.values())
            for key, drawn in zip(generator.QK, drawn_fan):
                difference = abs(quantiles[key] - drawn) / tolerance
                if difference > worst[0]:
                    worst = (difference, "%s %s %s: %.4f against %.4f (tolerance %.3f)" % (
                        method, where, key, quantiles[key], drawn, tolerance))
    return worst


def interval_labels(samples):
    """What each end of the interval is: a quantile ("5%") or the refits' bound ("bound")."""
    return ["bound" if q is None else "%g%%" % (100 * q)
            for q in generator.interval_quantiles(np.asarray(samples))]


def interval_ends(first, second, shown_ends):
    """Per end of an interval, (first draw, second draw, decimals, agrees): the quantile the
    generator takes for it (generator.interval_quantiles, as the first draw has it) in both draws;
    an end at the refits' bound is the bound in both."""
    rows = []
    for q, pick, shown in zip(generator.interval_quantiles(first), (np.min, np.max), shown_ends):
        if q is None:
            one, other = pick(first), pick(second)
            rows.append((one, other, 6, generator.r6(one) == shown == generator.r6(other)))
            continue
        (one, error), = generator.quantiles_with_errors(first, (q,))
        (other, other_error), = generator.quantiles_with_errors(second, (q,))
        decimals = generator.known_decimals(error)
        if error == 0:  # a bound that a cluster of pinned refits sits on, in both draws
            agrees = generator.r6(one) == shown and other_error == 0 and other == one
        else:
            agrees = round(one, decimals) == shown and abs(one - other) <= 0.5 * 10.0 ** -decimals
        rows.append((one, other, decimals, agrees))
    return rows


def bootstrap_rows(document, window, salt, refits_by_window):
    """One row per interval end, (what, shown, first draw, second draw, decimals, agrees), and
    whether the refit counts are the first draw's."""
    stated = document["mean_reversion"].get("parameter_bootstrap_90")
    if not stated:
        return [], True
    student_t = document["mean_reversion"]["reference_method"] == "garch_t8"
    key = (np.asarray(window).tobytes(), student_t)
    if key not in refits_by_window:
        fit = generator.fit_garch(window, student_t)
        runs = []
        for each in (0, salt):
            generator.SEED_SALT = each
            runs.append(generator.bootstrap_refits(fit, student_t, window))
        refits_by_window[key] = runs
    first, second = refits_by_window[key]
    counted = stated.get("refits") == first["drawn"] and \
        stated.get("refits_at_bound") == first["at_bound"]
    rows = []
    for name, field in INTERVALS:
        # The share of all the second draw's refits the interval as written holds (90 % up to
        # the rounding of its ends).
        values = np.asarray(second[name])
        low, high = stated[field]
        print("  %-24s [%s, %s] holds %.1f%% of the refits of salt %d" % (
            field, low, high, 100 * np.mean((values >= low) & (values <= high)), salt))
        for end, shown, (one, other, decimals, agrees) in zip(
                interval_labels(first[name]), stated[field],
                interval_ends(np.asarray(first[name]), np.asarray(second[name]), stated[field])):
            rows.append(("%s %s" % (field, end), shown, one, other, decimals, agrees))
    return rows, counted


def main():
    salt = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    root = generator.ROOT
    windows = read_json(generator.FIT_WINDOWS)
    refits_by_window = {}
    failed = False
    for name in FIXTURES:
        document = read_json(os.path.join(root, "resources", "nimbo", name + ".json"))
        window = np.array(windows[name])
        difference, where = fan_difference(document, window, salt)
        fans_ok = difference <= 1
        print("%s: fans %s, largest difference %.2f of its tolerance (%s)" % (
            name, "agree" if fans_ok else "DIFFER", difference, where))
        rows, counted = bootstrap_rows(document, window, salt, refits_by_window)
        for what, shown, one, other, decimals, agrees in rows:
            print("  %-24s shown %-8s first %.5f second %.5f (%d decimals) %s" % (
                what, shown, one, other, decimals, "ok" if agrees else "DIFFERS"))
        if rows and not counted:
            print("  the refit counts are not the first draw's")
        failed = failed or not fans_ok or not counted or not all(row[-1] for row in rows)
    print("FAILED" if failed else "every figure shown agrees with a draw of salt %d" % salt)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
