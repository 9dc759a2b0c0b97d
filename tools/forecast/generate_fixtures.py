#!/usr/bin/python3
"""Writes the forecast laboratory's bundled fixtures (resources/nimbo/*.json).

Every figure in them is computed here: seeded simulations of daily OHLC bars (no market data can
be fetched, and no Debian package ships GOOG or SPY histories), then real estimators in a rolling
walk-forward: Gaussian and Student-t (8 degrees of freedom) GARCH(1,1) fitted by maximum
likelihood, EWMA, close-to-close, Parkinson, Garman-Klass, Rogers-Satchell and Yang-Zhang, a lagged
selector, Monte Carlo predictive fans, causal log-CQR calibration, QLIKE, coverage, regimes and
paired block bootstraps. Run: /usr/bin/python3 tools/forecast/generate_fixtures.py
(Debian packages python3-numpy and python3-scipy).
"""

import datetime
import decimal
import hashlib
import json
import math
import multiprocessing
import os
import re
import sys
import time

import numpy as np
from scipy import optimize, signal, special, stats

ANNUAL = 252.0
TRAIN_BARS = 253          # bars in every fit window (252 log returns)
STEP = 21                 # sessions between origins; equal to the longest horizon: no overlap
HORIZONS = (1, 5, 21)
LEVELS = (50, 80, 90)
MIN_CAL = 10
WALK_PATHS = 1024
# The final analysis's GARCH fans: enough paths that no quantile carries a Monte Carlo standard
# error above FAN_ERROR_LIMIT vol points, so each lies within 0.1 point of the exact figure (three
# standard errors); the generator stops when one does not.
FAN_PATHS = 6_000_000
FAN_ERROR_LIMIT = 0.033
# Every stream of the final analysis (fans, bootstrap) is seeded by its fit window and this salt;
# tools/forecast/check_fixture_precision.py draws them again under another salt.
SEED_SALT = 0
STARTED = time.monotonic()
RANGE_WINDOW = 63
EWMA_LAMBDA = 0.94
T_DOF = 8.0
# L-BFGS-B box of the GARCH fit: omega as a multiple of the sample variance, alpha, beta
GARCH_BOUNDS = ((1e-4, 2.0), (1e-6, 0.5), (1e-6, 0.9989))
# Starts of the GARCH fit: persistent ones, one without persistence (the likelihood of a weak
# signal has a second mode at beta near 0) and one hugging the persistence cap.
GARCH_STARTS = ((0.05, 0.08, 0.90), (0.2, 0.05, 0.80), (0.02, 0.12, 0.86), (0.8, 0.1, 0.1),
                (0.002, 0.001, 0.998))
BOUND_TOL = 2e-5           # a parameter this close to its bound (times the box width) is pinned
PERSISTENCE_CAP = 0.9995   # the likelihood refuses alpha + beta at or above this
PERSISTENCE_EDGE = 0.998   # a fit above this leans on the cap: integrated, not mean-reverting
GENERATED_AT = "2026-11-26T15:00:00+00:00"
BASE_METHODS = ["garch_t8", "garch_normal", "ewma", "yang_zhang", "close",
                "rogers_satchell", "garman_klass", "parkinson"]
CARD_METHODS = ["nimbo_production", "garch_t8", "garch_normal", "ewma", "yang_zhang", "close"]
ALL_METHODS = ["nimbo_production"] + BASE_METHODS + ["lagged_choice"]
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "resources", "nimbo")
# The returns each analysis's final fits were made on, for the tests to fit them again on their own
FIT_WINDOWS = os.path.join(ROOT, "tests", "NimboLaboratory", "data", "nimbo_fit_windows.json")
# Each security's walk-forward record, for the tests to calibrate every interval again on their own
WALK_FORWARD_RECORDS = os.path.join(ROOT, "tests", "NimboLaboratory", "data",
                                    "nimbo_walk_forward_records.json")

ESTIMATORS = {
    "nimbo_production": dict(display="Nimbo Production Forecast", family="production",
                             min_bars=253, mean_reverting=True, range=False, gaps=False,
                             summary="Student-t GARCH(1,1) when its fit converges inside the "
                                     "parameter bounds, else Gaussian GARCH(1,1), else EWMA."),
    "garch_t8": dict(display="Student-t GARCH", family="garch", min_bars=253, mean_reverting=True,
                     range=False, gaps=False,
                     summary="GARCH(1,1) on log close returns with unit-variance Student-t "
                             "innovations (8 degrees of freedom), fitted by maximum likelihood "
                             "on the last 253 bars."),
    "garch_normal": dict(display="Gaussian GARCH", family="garch", min_bars=253,
                         mean_reverting=True, range=False, gaps=False,
                         summary="GARCH(1,1) on log close returns with Gaussian innovations, "
                                 "fitted by maximum likelihood on the last 253 bars."),
    "ewma": dict(display="EWMA", family="exponential_smoothing", min_bars=21,
                 mean_reverting=False, range=False, gaps=False,
                 summary="RiskMetrics exponentially weighted variance, lambda 0.94; the forecast "
                         "holds the current variance flat."),
    "yang_zhang": dict(display="Yang-Zhang Range", family="range_based", min_bars=63,
                       mean_reverting=False, range=True, gaps=True,
                       summary="Yang-Zhang variance over 63 sessions: overnight, open-to-close "
                               "and Rogers-Satchell parts; held flat."),
    "close": dict(display="Close-to-Close", family="historical", min_bars=63,
                  mean_reverting=False, range=False, gaps=False,
                  summary="Mean squared log close return over 63 sessions; held flat."),
    "rogers_satchell": dict(display="Rogers-Satchell Range", family="range_based", min_bars=63,
                            mean_reverting=False, range=True, gaps=False,
                            summary="Drift-free intraday range variance over 63 sessions; "
                                    "misses overnight gaps; held flat."),
    "garman_klass": dict(display="Garman-Klass Range", family="range_based", min_bars=63,
                         mean_reverting=False, range=True, gaps=False,
                         summary="Garman-Klass open-high-low-close variance over 63 sessions; "
                                 "held flat."),
    "parkinson": dict(display="Parkinson Range", family="range_based", min_bars=63,
                      mean_reverting=False, range=True, gaps=False,
                      summary="High-low range variance over 63 sessions; held flat."),
}


def r6(x):
    return float(round(float(x), 6))


def business_days(start, count):
    days, day = [], start
    while len(days) < count:
        if day.weekday() < 5:
            days.append(day.isoformat())
        day += datetime.timedelta(days=1)
    return days


def business_days_between(start, end):
    days, day = [], start
    while day <= end:
        if day.weekday() < 5:
            days.append(day.isoformat())
        day += datetime.timedelta(days=1)
    return days


# ---------------------------------------------------------------- simulation of OHLC bars

def simulate_bars(seed, dates, start_price, annual_vol, regimes, overnight_share):
    """GARCH(1,1)-t variance scaled by a Markov regime level; each session opens with an overnight
    gap and moves intraday along a 390-step Gaussian path whose extremes are the high and low."""
    rng = np.random.default_rng(seed)
    n = len(dates)
    levels, stay = regimes
    state = 0
    base = (annual_vol / 100.0) ** 2 / ANNUAL
    alpha, beta = 0.07, 0.91
    h = base
    opens, highs, lows, closes = [], [], [], []
    close = start_price
    shock = 0.0
    for _ in range(n):
        if rng.random() > stay[state]:
            state = int(rng.integers(len(levels)))
        target = base * levels[state]
        h = target * (1 - alpha - beta) + alpha * shock + beta * h
        z_gap, z_day = rng.standard_t(6, size=2) / math.sqrt(6 / 4)
        gap = math.sqrt(h * overnight_share) * z_gap
        day = math.sqrt(h * (1 - overnight_share)) * z_day
        ret = gap + day
        shock = ret * ret
        # a Brownian bridge from the open to the close: its extremes are the high and the low
        walk = np.cumsum(rng.standard_normal(390)) * math.sqrt(h * (1 - overnight_share) / 390)
        path = np.concatenate([[0.0], walk - np.arange(1, 391) / 390 * (walk[-1] - day)])
        open_ = close * math.exp(gap)
        prices = open_ * np.exp(path)
        new_close = float(prices[-1])
        opens.append(open_)
        highs.append(float(prices.max()))
        lows.append(float(prices.min()))
        closes.append(new_close)
        close = new_close
    return dict(dates=dates, open=np.array(opens), high=np.array(highs), low=np.array(lows),
                close=np.array(closes))


# ---------------------------------------------------------------- estimators

T_CONSTANT = float(special.gammaln((T_DOF + 1) / 2) - special.gammaln(T_DOF / 2))
# The polish stops once no step of the free parameters changes the log-likelihood by more than
# this (the gradient has vanished to where a step is smaller than the rounding of the figures).
POLISH_GAIN = 1e-10


def garch_likelihood(returns, student_t):
    """The negative log-likelihood of GARCH(1,1) on `returns` and its gradient, as one function of
    theta = (omega / v, alpha, beta), v the window's mean squared return. The first session's
    variance is v; each later one is omega + alpha r^2 + beta h of the session before."""
    r2 = np.asarray(returns, dtype=float) ** 2
    var0 = float(np.mean(r2))
    previous = r2[:-1]
    nu = T_DOF

    def evaluate(theta, gradient=True):
        w, alpha, beta = (float(x) for x in theta)
        if alpha + beta >= PERSISTENCE_CAP:
            # refused: the value rises towards the cap, and the gradient points back from it
            return (1e10, np.array([0.0, 1e10, 1e10])) if gradient else 1e10
        h = np.empty(len(r2))
        h[0] = var0
        h[1:] = signal.lfilter([1.0], [1, -beta], var0 * w + alpha * previous,
                               zi=[beta * var0])[0]
        h = np.maximum(h, 1e-14)
        if student_t:
            scale2 = h * (nu - 2) / nu
            q = r2 / (nu * scale2)
            ll = T_CONSTANT - 0.5 * np.log(math.pi * nu * scale2) - (nu + 1) / 2 * np.log1p(q)
            dll_dh = (-0.5 + (nu + 1) / 2 * q / (1 + q)) / h
        else:
            ll = -0.5 * (np.log(2 * math.pi * h) + r2 / h)
            dll_dh = (-0.5 + 0.5 * r2 / h) / h
        value = -float(np.sum(ll))
        if not gradient:
            return value
        # dh_t/dtheta = (v, r_{t-1}^2, h_{t-1}) + beta dh_{t-1}/dtheta, nothing at the first session
        feedback = [1, -beta]
        dh = (signal.lfilter([1.0], feedback, np.full(len(previous), var0)),
              signal.lfilter([1.0], feedback, previous),
              signal.lfilter([1.0], feedback, h[:-1]))
        tail = dll_dh[1:]
        return value, -np.array([float(tail @ d) for d in dh])

    return evaluate, var0


def newton_step(evaluate, theta):
    """The Newton step of the parameters not held at a side of the box (one is held where the
    gradient pushes it outward), with the Hessian from differences of the exact gradient, and the
    gain in log-likelihood it predicts. Returns (value, free indices, step, predicted gain)."""
    low = np.array([b[0] for b in GARCH_BOUNDS])
    high = np.array([b[1] for b in GARCH_BOUNDS])
    value, gradient = evaluate(theta)
    held = ((theta <= low) & (gradient > 0)) | ((theta >= high) & (gradient < 0))
    free = np.where(~held)[0]
    if len(free) == 0:
        return value, free, np.zeros(0), 0.0
    hessian = np.empty((len(free), len(free)))
    for column, i in enumerate(free):
        step = 1e-6 * max(abs(theta[i]), 1e-4)
        up, down = theta.copy(), theta.copy()
        up[i] += step
        down[i] -= step
        hessian[:, column] = ((evaluate(up)[1] - evaluate(down)[1]) / (2 * step))[free]
    hessian = (hessian + hessian.T) / 2
    smallest = float(np.linalg.eigvalsh(hessian).min())
    if smallest <= 0:  # not concave here: a damped step, still uphill
        hessian += (1e-8 - smallest + 1e-6 * abs(smallest)) * np.eye(len(free))
    direction = -np.linalg.solve(hessian, gradient[free])
    return value, free, direction, float(-0.5 * gradient[free] @ direction)


def projected_newton(evaluate, theta):
    """Newton steps with a halving line search until a step gains less than POLISH_GAIN. Returns
    the parameters and whether the gradient of those inside the box has vanished there (the next
    Newton step would gain less than POLISH_GAIN)."""
    low = np.array([b[0] for b in GARCH_BOUNDS])
    high = np.array([b[1] for b in GARCH_BOUNDS])
    theta = np.clip(np.asarray(theta, dtype=float), low, high)
    for _ in range(100):
        if theta[1] + theta[2] >= PERSISTENCE_CAP - 1e-12:
            return theta, False
        value, free, direction, predicted = newton_step(evaluate, theta)
        if predicted < POLISH_GAIN:
            return theta, True
        scale = 1.0
        while scale > 1e-12:
            candidate = theta.copy()
            candidate[free] = np.clip(theta[free] + scale * direction, low[free], high[free])
            if evaluate(candidate, gradient=False) <= value:
                break
            scale /= 2
        else:
            return theta, False
        theta = candidate
    return theta, newton_step(evaluate, theta)[3] < POLISH_GAIN


def fit_garch(returns, student_t):
    """Maximum likelihood inside the box GARCH_BOUNDS (alpha + beta below PERSISTENCE_CAP): L-BFGS-B
    with the exact gradient from every start of GARCH_STARTS, a bounded simplex walking on from the
    best (gradient steps stop early on the likelihood's ridges, where a small alpha leaves beta all
    but unidentified), then Newton steps until the gradient of the parameters inside the box has
    vanished."""
    evaluate, var0 = garch_likelihood(returns, student_t)
    best = None
    for start in GARCH_STARTS:
        found = optimize.minimize(evaluate, np.array(start), jac=True, method="L-BFGS-B",
                                  bounds=GARCH_BOUNDS,
                                  options=dict(ftol=1e-15, gtol=1e-9, maxiter=3000))
        if best is None or found.fun < best.fun:
            best = found
    walked = optimize.minimize(lambda theta: evaluate(theta, gradient=False), best.x,
                               method="Nelder-Mead", bounds=GARCH_BOUNDS,
                               options=dict(xatol=1e-9, fatol=1e-12, maxiter=4000))
    theta, vanished = projected_newton(evaluate, walked.x if walked.fun < best.fun else best.x)
    omega = var0 * float(theta[0])
    alpha, beta = float(theta[1]), float(theta[2])
    h = var0
    for x in np.asarray(returns, dtype=float) ** 2:  # each session's variance, then the next's
        h = omega + alpha * x + beta * h
    pinned = pinned_parameter(theta)
    # A fit pinned at a bound is no estimate: the likelihood is flat there or would rise past it, so
    # its parameters (and the half-life they imply) say nothing about the data.
    problem = pinned or (None if vanished else "the likelihood's gradient did not vanish")
    return dict(omega=omega, alpha=alpha, beta=beta, h1=float(h), converged=problem is None,
                boundary=pinned is not None, problem=problem)


def pinned_parameter(theta):
    """Which fitted parameter lies on (or within BOUND_TOL of) its box bound, or whether the
    persistence leans on the stationarity cap that the likelihood enforces; None when none."""
    names = ("omega/variance", "alpha", "beta")
    for name, value, (lo, hi) in zip(names, theta, GARCH_BOUNDS):
        tol = BOUND_TOL * (hi - lo)
        if value - lo <= tol or hi - value <= tol:
            bound = lo if value - lo <= tol else hi
            return "%s %.6g at its bound %g" % (name, value, bound)
    if theta[1] + theta[2] > PERSISTENCE_EDGE:
        return "alpha + beta %.6f against the persistence cap" % (theta[1] + theta[2])
    return None


def garch_path_means(fit, horizon):
    p = fit["alpha"] + fit["beta"]
    long_run = fit["omega"] / (1 - p)
    k = np.arange(horizon)
    return long_run + p ** k * (fit["h1"] - long_run)


def ewma_variance(returns):
    var = float(np.mean(returns[:20] ** 2))
    for r in returns:
        var = EWMA_LAMBDA * var + (1 - EWMA_LAMBDA) * r * r
    return var


def range_variances(bars, end):
    """Daily variances of the range estimators over the RANGE_WINDOW sessions ending at `end`."""
    s = slice(end - RANGE_WINDOW + 1, end + 1)
    o, h, l, c = (np.log(bars[k][s]) for k in ("open", "high", "low", "close"))
    prev_c = np.log(bars["close"][end - RANGE_WINDOW:end])
    overnight = o - prev_c
    open_close = c - o
    rs = (h - c) * (h - o) + (l - c) * (l - o)
    park = (h - l) ** 2 / (4 * math.log(2))
    gk = 0.5 * (h - l) ** 2 - (2 * math.log(2) - 1) * open_close ** 2
    n = RANGE_WINDOW
    kyz = 0.34 / (1.34 + (n + 1) / (n - 1))
    yz = np.var(overnight, ddof=1) + kyz * np.var(open_close, ddof=1) + (1 - kyz) * np.mean(rs)
    close_ret = c - prev_c
    return dict(parkinson=float(np.mean(park)), garman_klass=float(np.mean(gk)),
                rogers_satchell=float(np.mean(rs)), yang_zhang=float(yz),
                close=float(np.mean(close_ret ** 2)),
                overnight=float(np.var(overnight, ddof=1)))


def t_draws(rng, shape):
    return rng.standard_t(T_DOF, size=shape) / math.sqrt(T_DOF / (T_DOF - 2))


def garch_fan(fit, student_t, horizon, paths, rng):
    """Monte Carlo realized annualized volatility (percent) over sessions 1..s for every s."""
    z = t_draws(rng, (paths, horizon)) if student_t else rng.standard_normal((paths, horizon))
    h = np.full(paths, fit["h1"])
    cum = np.zeros(paths)
    out = np.empty((horizon, paths))
    for k in range(horizon):
        r = np.sqrt(h) * z[:, k]
        cum += r * r
        out[k] = np.sqrt(ANNUAL / (k + 1) * cum) * 100
        h = fit["omega"] + fit["alpha"] * r * r + fit["beta"] * h
    return out


QS = (0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95)


def fan_from_samples(samples):
    return [float(v) for v in np.quantile(samples, QS)]


def sampled_fans(paths, rng):
    """The walk-forward's fans at every origin: `paths` paths drawn from the security's one
    stream, in the order the origins are forecast."""
    def fans(fit, student_t, name, window):
        sims = garch_fan(fit, student_t, 21, paths, rng)
        return [fan_from_samples(sims[k]) for k in range(21)]
    return fans


def window_seed(window, purpose):
    """A seed of the fit window's own for one purpose: the same returns draw the same stream (the
    panel's cards are fitted on SPY's window, and so agree with SPY's figures), other windows and
    other purposes independent ones. SEED_SALT draws every such stream afresh."""
    data = np.ascontiguousarray(window, dtype="<f8").tobytes()
    digest = hashlib.sha256(b"%d %s\n" % (SEED_SALT, purpose.encode()) + data).digest()
    return int.from_bytes(digest[:8], "little")


def quantiles_with_errors(samples, qs):
    """Each q quantile of `samples` (linear between order statistics) with its Monte Carlo
    standard error, read off the order statistics that bound a distribution-free 95 % interval of
    the quantile: no assumption about the distribution's shape."""
    n = len(samples)
    spans = []
    for q in qs:
        half = 1.96 * math.sqrt(n * q * (1 - q))
        spans.append((int(math.floor((n - 1) * q)), int(math.ceil((n - 1) * q)),
                      max(0, int(math.floor(n * q - half))),
                      min(n - 1, int(math.ceil(n * q + half)))))
    ordered = np.partition(samples, sorted({k for span in spans for k in span}))
    out = []
    for q, (below, above, low, high) in zip(qs, spans):
        weight = (n - 1) * q - below
        value = float(ordered[below] * (1 - weight) + ordered[above] * weight)
        out.append((value, float(ordered[high] - ordered[low]) / (2 * 1.96)))
    return out


def abs_quantile(q, student_t):
    """The q quantile of |z| for a unit-variance innovation."""
    if student_t:
        return float(stats.t.ppf((1 + q) / 2, T_DOF)) * math.sqrt((T_DOF - 2) / T_DOF)
    return float(stats.norm.ppf((1 + q) / 2))


FAN_CACHE = {}


def final_fans(fit, student_t, name, window):
    """The final analysis's fans of a GARCH fit: seven quantiles of the realized annualized
    volatility (percent) over sessions 1..s, for s = 1..21. Session 1 is exact (its volatility is
    sqrt(252 h1) |z|); later sessions come from FAN_PATHS paths of a stream of this fit window's
    own, and every quantile's Monte Carlo standard error must stay below FAN_ERROR_LIMIT."""
    seed = window_seed(window, "fan " + name)
    if seed in FAN_CACHE:
        return FAN_CACHE[seed]
    rng = np.random.default_rng(seed)
    spot = math.sqrt(ANNUAL * fit["h1"]) * 100
    fans = [[spot * abs_quantile(q, student_t) for q in QS]]
    h = np.full(FAN_PATHS, fit["h1"])
    cum = np.zeros(FAN_PATHS)
    for k in range(21):
        z = t_draws(rng, FAN_PATHS) if student_t else rng.standard_normal(FAN_PATHS)
        shock = h * z * z
        cum += shock
        h = fit["omega"] + fit["alpha"] * shock + fit["beta"] * h
        if k == 0:
            continue
        found = quantiles_with_errors(np.sqrt(ANNUAL / (k + 1) * cum) * 100, QS)
        worst = max(error for _, error in found)
        if worst > FAN_ERROR_LIMIT:
            raise SystemExit("%s fan at session %d: a quantile's Monte Carlo error is %.3f vol "
                             "pts; raise FAN_PATHS" % (name, k + 1, worst))
        fans.append([value for value, _ in found])
    FAN_CACHE[seed] = fans
    return fans


def flat_fan(var, horizon):
    """Constant variance, Gaussian returns: the realized variance is var * chi-square(h) / h."""
    return [math.sqrt(ANNUAL * var * stats.chi2.ppf(q, horizon) / horizon) * 100 for q in QS]


# ---------------------------------------------------------------- one origin

class Forecast:
    def __init__(self, iv, fans, extra=None):
        self.iv = iv            # {h: integrated variance}
        self.fans = fans        # {h: seven vol-percent quantiles}
        self.extra = extra or {}


def forecast_at(bars, returns, t, garch_fans):
    """Every base estimator's forecast made at the close of bar t (index into bars); the GARCH
    fits' fans come from `garch_fans(fit, student_t, name, window)`, one list of seven quantiles
    per session 1..21."""
    window = returns[t - TRAIN_BARS + 2:t + 1]  # the 252 returns ending at bar t
    out = {}
    for name, student in (("garch_t8", True), ("garch_normal", False)):
        fit = fit_garch(window, student)
        means = garch_path_means(fit, 21)
        fans = garch_fans(fit, student, name, window)
        out[name] = Forecast({h: float(np.sum(means[:h])) for h in HORIZONS},
                             {h: fans[h - 1] for h in HORIZONS},
                             dict(fit=fit, means=means, fans=fans, window=window))
    ew = ewma_variance(window)
    rv = range_variances(bars, t)
    flats = dict(ewma=ew, **{k: rv[k] for k in ("yang_zhang", "close", "rogers_satchell",
                                                "garman_klass", "parkinson")})
    for name, var in flats.items():
        out[name] = Forecast({h: var * h for h in HORIZONS}, {h: flat_fan(var, h) for h in HORIZONS},
                             dict(var=var))
    t8 = out["garch_t8"].extra["fit"]
    gn = out["garch_normal"].extra["fit"]
    if t8["converged"]:
        resolved = "garch_t8"
    elif gn["converged"]:
        resolved = "garch_normal"
    else:
        resolved = "ewma"
    out["nimbo_production"] = Forecast(out[resolved].iv, out[resolved].fans, dict(resolved=resolved))
    return out, rv


def qlike(realized_var, forecast_var):
    ratio = realized_var / forecast_var
    return ratio - math.log(ratio) - 1


# The central bands by level, as the positions of their ends in a fan (p05 .. p95), innermost
# first; p50 (position 3) is the fan's centre and is never moved.
BANDS = ((50, 2, 4), (80, 1, 5), (90, 0, 6))


def calibrated_fan(raw, factors):
    """The calibrated fan: each band widened (narrowed, for a factor below 1) on the log scale by
    its own level's factor (`factors`, keyed by the level's text), kept nested by one rule. From
    the centre outwards, a band that would not contain the band within it (p50 for the 50 % band)
    is widened further, both ends by one larger factor, until it just does. So each band is its
    own raw band times one factor, never less than its own, and holds at least what that factor
    gave it; no end changes places with another band's, as sorting the seven values would do
    (that hands the wider learned band's ends to the outer band and narrows the inner one)."""
    values = list(raw)
    inner_lo = inner_hi = raw[3]
    for level, lo, hi in BANDS:
        f = max(factors[str(level)], raw[lo] / inner_lo, inner_hi / raw[hi])
        # the end that had to reach the inner band ends exactly on it
        values[lo], values[hi] = min(raw[lo] / f, inner_lo), max(raw[hi] * f, inner_hi)
        inner_lo, inner_hi = values[lo], values[hi]
    return values


def calibrate(raw, scores_by_level):
    """Causal log-CQR: each level's interval widened (or narrowed) on the log scale by the
    conformal quantile of the completed origins' scores, the bands kept nested as
    `calibrated_fan` states."""
    n = len(scores_by_level[90])
    if n < MIN_CAL:
        return [r6(v) for v in raw], {str(l): 1.0 for l in LEVELS}, "warming_up", n
    exact, taus = {}, {}
    for level in LEVELS:
        scores = np.sort(np.array(scores_by_level[level]))
        rank = min(math.ceil((n + 1) * level / 100.0), n)
        exact[str(level)] = math.exp(float(scores[rank - 1]))
        taus[str(level)] = r6(exact[str(level)])
    return [r6(v) for v in calibrated_fan(raw, exact)], taus, "calibrated", n


def score(fan, realized, level):
    lo, hi = {50: (2, 4), 80: (1, 5), 90: (0, 6)}[level]
    y = math.log(realized)
    return max(math.log(fan[lo]) - y, y - math.log(fan[hi]))


# ---------------------------------------------------------------- walk-forward of one security

def regime_at(returns, t, elevated=1.5, compressed=0.6667):
    recent = returns[t - 19:t + 1]
    baseline = returns[t - 251:t + 1]
    m20, m252 = float(np.mean(recent ** 2)), float(np.mean(baseline ** 2))
    ratio = m20 / m252
    name = "elevated" if ratio > elevated else ("compressed" if ratio < compressed else "ordinary")
    return name, ratio, math.sqrt(ANNUAL * m20) * 100, math.sqrt(ANNUAL * m252) * 100


def record_behind(method, resolved, choice, h):
    """The base estimator whose walk-forward record calibrates `method`'s forecast: a forecast that
    repeats another estimator's (the production's resolved estimator, the lagged selector's choice
    at horizon h) is widened only by that estimator's factors, learned on its own forecasts; a
    record of a mixture of estimators would lend one estimator's factors to another's fan."""
    if method == "nimbo_production":
        return resolved
    if method == "lagged_choice":
        return choice[h]
    return method


def walk_forward(security, bars, n_origins, seed):
    closes = np.log(bars["close"])
    returns = np.concatenate([[0.0], np.diff(closes)])   # returns[t]: bar t-1 to bar t
    last = len(closes) - 1
    origins = [last - (n_origins - j) * STEP for j in range(n_origins)]
    assert origins[0] >= TRAIN_BARS + RANGE_WINDOW
    rng = np.random.default_rng(seed)
    records = []          # one per origin
    # each base estimator's scores on its own completed origins: every calibration learns from them
    scores = {m: {h: {l: [] for l in LEVELS} for h in HORIZONS} for m in BASE_METHODS}
    history = {m: {h: [] for h in HORIZONS} for m in BASE_METHODS}   # completed qlikes
    for t in origins:
        fc, _ = forecast_at(bars, returns, t, sampled_fans(WALK_PATHS, rng))
        regime, ratio, vol20, vol252 = regime_at(returns, t)
        # the lagged selector: lowest mean QLIKE over completed origins, garch_t8 until warm
        choice = {}
        for h in HORIZONS:
            if len(history["garch_t8"][h]) < MIN_CAL:
                choice[h] = "garch_t8"
            else:
                choice[h] = min(BASE_METHODS, key=lambda m: (np.mean(history[m][h]), m))
        fc["lagged_choice"] = Forecast({h: fc[choice[h]].iv[h] for h in HORIZONS},
                                       {h: fc[choice[h]].fans[h] for h in HORIZONS})
        resolved = fc["nimbo_production"].extra["resolved"]
        rec = dict(t=t, date=bars["dates"][t], regime=regime, ratio=ratio, vol20=vol20,
                   vol252=vol252, choice=choice, resolved=resolved, per={})
        for m in ALL_METHODS:
            rec["per"][m] = {}
            for h in HORIZONS:
                realized_var = float(np.sum(returns[t + 1:t + h + 1] ** 2))
                raw = [r6(v) for v in fc[m].fans[h]]
                cal, _, status, n_cal = calibrate(raw, scores[record_behind(m, resolved, choice,
                                                                            h)][h])
                realized = r6(math.sqrt(ANNUAL / h * realized_var) * 100)
                expected = r6(math.sqrt(ANNUAL / h * fc[m].iv[h]) * 100)
                rec["per"][m][h] = dict(raw=raw, cal=cal, status=status, n_cal=n_cal,
                                        realized=realized, expected=expected,
                                        q=qlike(realized_var / h, fc[m].iv[h] / h),
                                        fvar=fc[m].iv[h] / h, rvar=realized_var / h,
                                        completion=bars["dates"][t + h])
        # Only now, after this origin's forecasts, do its outcomes join the calibration sets:
        # an origin's target completes no later than the next origin (step 21 >= every horizon).
        for m in BASE_METHODS:
            for h in HORIZONS:
                p = rec["per"][m][h]
                for level in LEVELS:
                    scores[m][h][level].append(score(p["raw"], p["realized"], level))
        for m in BASE_METHODS:
            for h in HORIZONS:
                history[m][h].append(rec["per"][m][h]["q"])
        records.append(dict(rec, security=security))
    return records, returns


def hit(fan, y, level):
    lo, hi = {50: (2, 4), 80: (1, 5), 90: (0, 6)}[level]
    return fan[lo] <= y <= fan[hi]


def method_stats(entries):
    if not entries:
        return dict(origins=0, calibrated_warm_origins=0)
    n = len(entries)
    warm = [e for e in entries if e["status"] == "calibrated"]
    out = dict(origins=n,
               mean_qlike=float(np.mean([e["q"] for e in entries])),
               daily_bias_bp2=float(np.mean([e["fvar"] - e["rvar"] for e in entries]) * 1e8),
               rms_daily_error_bp2=float(math.sqrt(np.mean([(e["fvar"] - e["rvar"]) ** 2
                                                            for e in entries])) * 1e8),
               raw_below_p05_rate=sum(e["realized"] < e["raw"][0] for e in entries) / n,
               raw_above_p95_rate=sum(e["realized"] > e["raw"][6] for e in entries) / n,
               calibrated_warm_origins=len(warm))
    for level in LEVELS:
        out["raw_coverage_%d" % level] = sum(hit(e["raw"], e["realized"], level)
                                             for e in entries) / n
        out["calibrated_coverage_%d" % level] = sum(hit(e["cal"], e["realized"], level)
                                                    for e in entries) / n
    if warm:
        out["calibrated_warm_coverage_90"] = sum(hit(e["cal"], e["realized"], 90)
                                                 for e in warm) / len(warm)
    return out


def block_bootstrap(diffs, seed, replicates=2000, block=6):
    rng = np.random.default_rng(seed)
    diffs = np.asarray(diffs)
    n = len(diffs)
    means = np.empty(replicates)
    for b in range(replicates):
        starts = rng.integers(0, n - block + 1, size=math.ceil(n / block))
        idx = np.concatenate([np.arange(s, s + block) for s in starts])[:n]
        means[b] = diffs[idx].mean()
    return dict(point_difference=float(diffs.mean()),
                ci_95_low=float(np.quantile(means, 0.025)),
                ci_95_high=float(np.quantile(means, 0.975)),
                replicates=replicates, block_origins=block)


def walk_forward_section(records, excluded, paths_seed):
    metrics = {}
    for h in HORIZONS:
        metrics[str(h)] = {m: method_stats([r["per"][m][h] for r in records]) for m in ALL_METHODS}
    comparisons = {}
    pairs = (("garch_t8", "ewma"), ("garch_t8", "garch_normal"), ("garch_t8", "yang_zhang"),
             ("nimbo_production", "lagged_choice"))
    for i, (a, b) in enumerate(pairs):
        label = "%s - %s (mean QLIKE, 21d)" % (a, b)
        diffs = [r["per"][a][21]["q"] - r["per"][b][21]["q"] for r in records]
        comparisons[label] = dict(comparison=label, **block_bootstrap(diffs, paths_seed + i))
    trace = []
    for r in sorted(records, key=lambda r: (r["date"], r["security"])):
        p = r["per"]["garch_t8"][21]
        trace.append(dict(security=r["security"], origin_date=r["date"],
                          completion_date=p["completion"], regime=r["regime"],
                          expected_vol_pct=p["expected"], realized_vol_pct=p["realized"],
                          raw_low_vol_pct=p["raw"][0], raw_high_vol_pct=p["raw"][6],
                          cal_low_vol_pct=p["cal"][0], cal_high_vol_pct=p["cal"][6],
                          raw_hit_90=hit(p["raw"], p["realized"], 90),
                          cal_hit_90=hit(p["cal"], p["realized"], 90),
                          raw_below_p05=p["realized"] < p["raw"][0],
                          raw_above_p95=p["realized"] > p["raw"][6],
                          calibration_status=p["status"], calibration_origins=p["n_cal"],
                          qlike=r6(p["q"])))
    violations = 0
    switches = 0
    for r in records:
        ivs = [r["per"]["lagged_choice"][h]["expected"] ** 2 * h for h in HORIZONS]
        violations += int(any(b < a for a, b in zip(ivs, ivs[1:])))
        switches += int(len(set(r["choice"].values())) > 1)
    return dict(origins_evaluated=len(records), excluded_origins_by_security=excluded,
                training_window_bars=TRAIN_BARS, step_sessions=STEP,
                non_overlapping_targets=STEP >= max(HORIZONS), simulation_paths=WALK_PATHS,
                min_calibration_origins=MIN_CAL,
                lagged_selector_monotonicity_violations=violations,
                lagged_selector_cross_horizon_switches=switches,
                metrics_by_horizon=metrics, paired_block_bootstrap_95=comparisons,
                origin_trace_21_garch_t8=trace)


def regime_section(records, timeline_records, returns, last):
    name, ratio, vol20, vol252 = regime_at(returns, last)
    performance = {}
    for regime in sorted({r["regime"] for r in records}):
        chosen = [r for r in records if r["regime"] == regime]
        performance[regime] = {m: method_stats([r["per"][m][21] for r in chosen])
                               for m in ALL_METHODS}
    timeline = [dict(date=r["date"], regime=r["regime"], variance_ratio=r6(r["ratio"]),
                     trailing_20d_vol_pct=r6(r["vol20"]), baseline_vol_pct=r6(r["vol252"]))
                for r in timeline_records]
    return dict(current_regime=name, variance_ratio_20_over_252=r6(ratio),
                trailing_20d_vol_pct=r6(vol20), baseline_vol_pct=r6(vol252),
                threshold_elevated=1.5, threshold_compressed=0.6667, training_only=True,
                timeline=timeline, regime_performance_21=performance)


# ---------------------------------------------------------------- the final analysis

def session_calibration(calibrations, s):
    """The factors and status of the calibrated fan at session s, from `calibrations`, each
    calibrated horizon's (factors, status). Sessions 1, 5 and 21 take their horizon's own factors.
    A session between two calibrated horizons takes, at each level, the factor interpolated
    linearly in log(session) between the two horizons' factors on the log scale (the scale the
    calibration widens on): the factor moves smoothly from one horizon's to the next, where
    taking the nearest horizon's would step at a session the figures say nothing about."""
    if s in calibrations:
        return calibrations[s]
    below = max(h for h in HORIZONS if h < s)
    above = min(h for h in HORIZONS if h > s)
    weight = math.log(s / below) / math.log(above / below)
    low_factors, low_status = calibrations[below]
    high_factors, high_status = calibrations[above]
    factors = {level: math.exp((1 - weight) * math.log(low_factors[level]) +
                               weight * math.log(high_factors[level]))
               for level in low_factors}
    # both horizons calibrated, or the status of the one that is not
    status = low_status if low_status != "calibrated" else high_status
    return factors, status


def calibration_sets(records, method, h):
    return {l: [score(r["per"][method][h]["raw"], r["per"][method][h]["realized"], l)
                for r in records] for l in LEVELS}


def vol_to_var_bp2(vol, h):
    return (vol / 100.0) ** 2 * h / ANNUAL * 1e8


def fallback_reason(fc, resolved):
    """Why the production estimator did not use the Student-t fit; None when it did."""
    if resolved == "garch_t8":
        return None
    t8 = fc["garch_t8"].extra["fit"]["problem"]
    if resolved == "garch_normal":
        return "Student-t GARCH fit not converged (%s); Gaussian GARCH in use." % t8
    gn = fc["garch_normal"].extra["fit"]["problem"]
    return ("Neither GARCH fit converged (Student-t: %s; Gaussian: %s); EWMA in use, held flat."
            % (t8, gn))


def final_analysis(bars, returns, records, calibration_records):
    last = len(bars["close"]) - 1
    fc, rv = forecast_at(bars, returns, last, final_fans)
    resolved = fc["nimbo_production"].extra["resolved"]
    cards, trajectories = [], {}
    for m in CARD_METHODS:
        # the estimator whose forecast the card shows, and whose record alone calibrates it
        source = resolved if m == "nimbo_production" else m
        info = ESTIMATORS[m]
        horizons, calibrations = {}, {}
        for h in HORIZONS:
            raw = [r6(v) for v in fc[m].fans[h]]
            cal, factors, status, n_cal = calibrate(raw, calibration_sets(calibration_records,
                                                                          source, h))
            calibrations[h] = (factors, status)
            iv = fc[m].iv[h]
            detail = dict(horizon_sessions=h, expected_integrated_variance=iv,
                          expected_integrated_variance_bp2=r6(iv * 1e8),
                          annualized_vol_pct=r6(math.sqrt(ANNUAL / h * iv) * 100),
                          calibration_status=status, calibration_origins=n_cal,
                          minimum_required_origins=MIN_CAL, inflation_factors=factors,
                          raw_vol_pct_quantiles=dict(zip(QK, raw)),
                          calibrated_vol_pct_quantiles=dict(zip(QK, cal)),
                          raw_variance_bp2_quantiles=dict(zip(QK, [r6(vol_to_var_bp2(v, h))
                                                                   for v in raw])),
                          calibrated_variance_bp2_quantiles=dict(zip(QK, [r6(vol_to_var_bp2(v, h))
                                                                          for v in cal])))
            if status != "calibrated":
                detail["calibration_fallback_reason"] = (
                    "Fewer than %d completed origins; raw intervals in use." % MIN_CAL)
            horizons[str(h)] = detail
        card = dict(method=m, display_name=info["display"], family=info["family"],
                    eligible=len(bars["close"]) >= info["min_bars"], min_bars=info["min_bars"],
                    summary=info["summary"], horizons=horizons)
        steps = []
        if source in ("garch_t8", "garch_normal"):
            fit = fc[source].extra["fit"]
            p = fit["alpha"] + fit["beta"]
            long_run = fit["omega"] / (1 - p)
            # a fit that did not converge inside its bounds may not be chosen
            card["eligible"] = card["eligible"] and fit["converged"]
            card.update(converged=fit["converged"], boundary_hit=fit["boundary"],
                        mean_reverting=fit["converged"] and p < 1,
                        spot_daily_vol_pct=r6(math.sqrt(ANNUAL * fit["h1"]) * 100),
                        persistence=r6(p), alpha=r6(fit["alpha"]), beta=r6(fit["beta"]))
            if fit["converged"]:
                card.update(long_run_vol_pct=r6(math.sqrt(ANNUAL * long_run) * 100),
                            half_life_sessions=r6(math.log(0.5) / math.log(p)))
            means = fc[source].extra["means"]
            fans = fc[source].extra["fans"]
            # A fit pinned at a bound has a flat likelihood: its persistence, and with it the
            # path's reversion to a long-run level, is no estimate, so it draws no trajectory.
            for s in (range(1, 22) if fit["converged"] else ()):
                raw = [r6(v) for v in fans[s - 1]]
                steps.append(dict(session=s,
                                  expected_daily_vol_pct=r6(math.sqrt(ANNUAL * means[s - 1]) * 100),
                                  expected_cumulative_vol_pct=r6(
                                      math.sqrt(ANNUAL / s * np.sum(means[:s])) * 100),
                                  long_run_vol_pct=r6(math.sqrt(ANNUAL * long_run) * 100),
                                  shock_weight_remaining=r6(p ** (s - 1)), raw=raw))
        else:
            var = fc[source].extra["var"]
            # held flat (EWMA's persistence is 1): nothing reverts
            card.update(converged=True, boundary_hit=False, mean_reverting=False,
                        spot_daily_vol_pct=r6(math.sqrt(ANNUAL * var) * 100))
            if source == "ewma":
                card.update(persistence=1.0, alpha=r6(1 - EWMA_LAMBDA), beta=EWMA_LAMBDA)
            for s in range(1, 22):
                vol = r6(math.sqrt(ANNUAL * var) * 100)
                steps.append(dict(session=s, expected_daily_vol_pct=vol,
                                  expected_cumulative_vol_pct=vol, long_run_vol_pct=vol,
                                  shock_weight_remaining=1.0,
                                  raw=[r6(v) for v in flat_fan(var, s)]))
        if m == "nimbo_production":
            card["resolved_method"] = resolved
            reason = fallback_reason(fc, resolved)
            if reason:
                card["fallback_reason"] = reason
        cards.append(card)
        trajectory = []
        for step in steps:
            s = step.pop("session")
            raw = step.pop("raw")
            factors, status = session_calibration(calibrations, s)
            trajectory.append(dict(session=s, calibration_status=status,
                                   raw_vol_pct=dict(zip(QK, raw)),
                                   calibrated_vol_pct=dict(zip(QK, [r6(v) for v in
                                                                    calibrated_fan(raw, factors)])),
                                   **step))
        if trajectory:
            trajectories[m] = trajectory
    # disagreement among the eligible estimators (the production alias is left out: it
    # repeats the estimator it resolves to)
    disagreement = {}
    compared = [c for c in cards if c["eligible"] and c["method"] != "nimbo_production"]
    for h in HORIZONS:
        vols = {c["method"]: c["horizons"][str(h)]["annualized_vol_pct"] for c in compared}
        lo_m = min(vols, key=lambda k: (vols[k], k))
        hi_m = max(vols, key=lambda k: (vols[k], k))
        values = np.array(list(vols.values()))
        gap = rv["overnight"] / rv["rogers_satchell"]
        rc = rv["parkinson"] / rv["close"]
        spread = vols[hi_m] - vols[lo_m]
        note = ("At %d sessions the %d estimators span %s vol pts (%s %s%% .. %s %s%%); "
                "overnight gaps carry %sx the intraday range variance and the high-low range "
                "reads %sx the close-to-close variance."
                % (h, len(vols), "%.2f" % spread, lo_m, "%.2f" % vols[lo_m], hi_m,
                   "%.2f" % vols[hi_m], "%.2f" % gap, "%.2f" % rc))
        disagreement[str(h)] = dict(
            horizon_sessions=h, estimator_count=len(vols), min_method=lo_m,
            min_vol_pct=vols[lo_m], max_method=hi_m, max_vol_pct=vols[hi_m],
            median_vol_pct=r6(np.median(values)), spread_vol_pts=r6(spread),
            iqr_vol_pts=r6(np.quantile(values, 0.75) - np.quantile(values, 0.25)),
            std_vol_pts=r6(np.std(values)), overnight_to_intraday_variance_ratio=r6(gap),
            range_to_close_variance_ratio=r6(rc), interpretation_note=note)
    return cards, trajectories, disagreement, fc, resolved


QK = ("p05", "p10", "p25", "p50", "p75", "p90", "p95")


def mean_reversion(fc, resolved):
    """The mean-reversion state of the estimator in use. A flat estimator (EWMA) has no
    half-life and no parameters to bootstrap: its forecast stays at the current level."""
    if resolved == "ewma":
        var = fc["ewma"].extra["var"]
        spot = r6(math.sqrt(ANNUAL * var) * 100)
        alpha = r6(1 - EWMA_LAMBDA)
        return dict(reference_method="ewma", spot_daily_vol_pct=spot, long_run_vol_pct=spot,
                    variance_shock_ratio=1.0, persistence=1.0, alpha=alpha, beta=EWMA_LAMBDA,
                    shock_share=alpha, shock_remaining_by_horizon={str(h): 1.0 for h in HORIZONS})
    student_t = resolved == "garch_t8"
    fit = fc[resolved].extra["fit"]
    p = fit["alpha"] + fit["beta"]
    long_run = fit["omega"] / (1 - p)
    summary = dict(reference_method=resolved,
                   spot_daily_vol_pct=r6(math.sqrt(ANNUAL * fit["h1"]) * 100),
                   long_run_vol_pct=r6(math.sqrt(ANNUAL * long_run) * 100),
                   variance_shock_ratio=r6(fit["h1"] / long_run), persistence=r6(p),
                   alpha=r6(fit["alpha"]), beta=r6(fit["beta"]), shock_share=r6(fit["alpha"] / p),
                   half_life_sessions=r6(math.log(0.5) / math.log(p)),
                   shock_remaining_by_horizon={str(h): r6(p ** (h - 1)) for h in HORIZONS})
    summary["parameter_bootstrap_90"] = parametric_bootstrap(fit, student_t,
                                                             fc[resolved].extra["window"])
    return summary


# Refits behind the bootstrap intervals: enough that every end of the persistence and alpha
# intervals is known to at least one decimal, and to as many as it takes for the interval as
# written to hold its share of the refits (alpha's upper end needs two: the coarser an end's
# rounding, the more refits lie between it and its quantile); the generator stops when one is not.
BOOTSTRAP_REFITS = 50_000
BOOTSTRAP_BURN_IN = 250
# Processes fitting the refits (the machine is shared; each refit is deterministic, so the count
# changes nothing but time).
BOOTSTRAP_PROCESSES = min(3, os.cpu_count() or 1)
# An interval end keeps a decimal only when its unit spans this many Monte Carlo standard errors:
# then half a unit is three standard deviations of the difference between two independent
# bootstraps, and a second one on other seeds lands within half a unit of it.
DIGIT_UNIT_IN_ERRORS = 8.5
# How far the share of refits an interval as written holds (or leaves beyond an end) may stray
# from the one it names. An end written to the decimals its Monte Carlo error supports lies up
# to half a unit from its quantile, and the refits between the two move the share: GOOG's
# persistence, whose lower tail is thin and known to one decimal only, leaves 6.2 % below 0.2
# (its quantile is 0.15).
SHARE_TOLERANCE = 0.015


def simulate_garch_returns(fit, student_t, sessions, series, rng):
    """`series` return paths of the fitted GARCH(1,1), each `sessions` long, started at the
    long-run variance and run through a burn-in first, so each path's volatility clusters as
    the fitted model says it does."""
    p = fit["alpha"] + fit["beta"]
    h = np.full(series, fit["omega"] / (1 - p))
    total = BOOTSTRAP_BURN_IN + sessions
    z = t_draws(rng, (series, total)) if student_t else rng.standard_normal((series, total))
    out = np.empty((series, total))
    for k in range(total):
        r = np.sqrt(h) * z[:, k]
        out[:, k] = r
        h = fit["omega"] + fit["alpha"] * r * r + fit["beta"] * h
    return out[:, BOOTSTRAP_BURN_IN:]


def known_decimals(error):
    """The most decimals (three at most) whose last unit spans DIGIT_UNIT_IN_ERRORS standard
    errors; fewer than none (tens) for a figure known that roughly."""
    decimals = 3
    while decimals > -2 and 10.0 ** -decimals < DIGIT_UNIT_IN_ERRORS * error:
        decimals -= 1
    return decimals


# Refits closer than this to an end written to six decimals count as on it.
NEAR_END = 1e-9


def interval_quantiles(samples):
    """Which quantiles make the 90 % interval. Equal tails, 5 % either side; but where more than
    5 % of the refits sit on the lowest value they take (pinned at a bound: alpha at its lower
    bound), no end can leave just 5 % below it, and the interval runs from that bound to the 90 %
    quantile (likewise from the 10 % quantile to a highest value held by more than 5 %), so it
    holds 90 % of the refits and not the 95 % an equal-tailed one would."""
    if np.mean(samples <= samples.min() + NEAR_END) > 0.05:
        return None, 0.90
    if np.mean(samples >= samples.max() - NEAR_END) > 0.05:
        return 0.10, None
    return 0.05, 0.95


def interval_as_known(samples, name, fewest_decimals=-2):
    """The 90 % interval of `samples` (interval_quantiles), each end rounded to the decimals its
    Monte Carlo error supports: as precise as it is known, and no more. An end at a bound, or a
    quantile inside a cluster of equal refits (those pinned at one bound), has no Monte Carlo
    error: it is that value, written as it is, so the interval never reaches past the box the
    refits search."""
    samples = np.asarray(samples)
    lower, upper = interval_quantiles(samples)
    ends = []
    for q, bound in ((lower, samples.min()), (upper, samples.max())):
        if q is None:
            ends.append(r6(bound))
            continue
        value, error = quantiles_with_errors(samples, (q,))[0]
        if error == 0:
            ends.append(r6(value))
            continue
        decimals = known_decimals(error)
        if decimals < fewest_decimals:
            raise SystemExit("%s interval end %.4f is known to %d decimals (Monte Carlo error "
                             "%.4f); raise BOOTSTRAP_REFITS" % (name, value, decimals, error))
        ends.append(round(value, decimals))
    check_share(samples, ends, name, (lower, upper))
    return ends


def check_share(samples, ends, name, quantiles):
    """Stops unless the interval as written holds the share it names, within SHARE_TOLERANCE.
    Refits pinned at one bound tie, and an end on such a cluster holds all of it or none: so the
    interval without its ends holds no more than 90 % of the refits, and with them at least 90 %;
    and an equal-tailed one leaves no more than 5 % beyond each end, and at least 5 % beyond or
    on it."""
    low, high = ends
    held = np.mean((samples >= low - NEAR_END) & (samples <= high + NEAR_END))
    inside = np.mean((samples > low + NEAR_END) & (samples < high - NEAR_END))
    below, above = np.mean(samples < low - NEAR_END), np.mean(samples > high + NEAR_END)
    through_low, through_high = np.mean(samples <= low + NEAR_END), \
        np.mean(samples >= high - NEAR_END)
    print("  %s interval %s: holds %.2f %% of the refits, %.2f %% below, %.2f %% above"
          % (name, ends, 100 * held, 100 * below, 100 * above))
    lopsided = quantiles == (0.05, 0.95) and (
        max(below, above) > 0.05 + SHARE_TOLERANCE or
        min(through_low, through_high) < 0.05 - SHARE_TOLERANCE)
    if inside > 0.90 + SHARE_TOLERANCE or held < 0.90 - SHARE_TOLERANCE or lopsided:
        raise SystemExit("%s interval %s holds %.1f %% of the refits (%.1f %% below, %.1f %% "
                         "above), not 90 %%; raise BOOTSTRAP_REFITS"
                         % (name, ends, 100 * held, 100 * below, 100 * above))


BOOTSTRAP_CACHE = {}


def bootstrap_refits(fit, student_t, window):
    """The parametric bootstrap's refits: BOOTSTRAP_REFITS series simulated by the fit itself from
    a stream of the fit window's own, each fitted again as the window was. Returns the long-run
    volatility (percent), persistence and alpha of every refit, those pinned at a parameter bound
    at that bound, and how many were pinned."""
    name = "garch_t8" if student_t else "garch_normal"
    rng = np.random.default_rng(window_seed(window, "bootstrap " + name))
    samples = simulate_garch_returns(fit, student_t, len(window), BOOTSTRAP_REFITS, rng)
    # The refits are independent and each is deterministic, so the pool changes nothing but time.
    with multiprocessing.Pool(BOOTSTRAP_PROCESSES) as pool:
        refits = pool.starmap(fit_garch, ((sample, student_t) for sample in samples), chunksize=64)
    return dict(
        long_run_vol_pct=[math.sqrt(ANNUAL * b["omega"] / (1 - b["alpha"] - b["beta"])) * 100
                          for b in refits],
        persistence=[b["alpha"] + b["beta"] for b in refits],
        alpha=[b["alpha"] for b in refits], drawn=len(refits),
        at_bound=sum(1 for b in refits if b["boundary"]))


def parametric_bootstrap(fit, student_t, window):
    """90 % intervals of the fitted parameters from refits of series simulated by the fit
    itself. Resampling the window's returns in blocks would cut the volatility clusters that
    the persistence measures; simulating the fitted model keeps them. The fit is bounded, and so
    is every refit: a refit pinned at a parameter bound counts at that bound (its maximum on the
    box), as the estimator would report it, so each interval holds the share of all refits it
    names. How many were pinned is counted beside it."""
    # The panel's cards are fitted on SPY's window: one bootstrap serves both.
    key = (SEED_SALT, np.asarray(window).tobytes(), student_t)
    if key not in BOOTSTRAP_CACHE:
        refits = bootstrap_refits(fit, student_t, window)
        BOOTSTRAP_CACHE[key] = dict(
            long_run_vol_pct_90=interval_as_known(refits["long_run_vol_pct"],
                                                  "long-run volatility", -1),
            persistence_90=interval_as_known(refits["persistence"], "persistence", 1),
            alpha_90=interval_as_known(refits["alpha"], "alpha", 1),
            refits=refits["drawn"], refits_at_bound=refits["at_bound"],
            note="Parametric bootstrap: %d series of %d returns simulated from the fitted %s "
                 "GARCH (after a %d-session burn-in) and fitted again; the %d refits that stopped "
                 "at a parameter bound count at that bound, so each interval holds 90 %% of all "
                 "refits (one that more than 5 %% of them leave at a bound runs from that bound "
                 "to the 90 %% quantile). Each interval end is rounded to the decimals its Monte "
                 "Carlo error supports." % (
                     refits["drawn"], len(window), "Student-t" if student_t else "Gaussian",
                     BOOTSTRAP_BURN_IN, refits["at_bound"]))
    return BOOTSTRAP_CACHE[key]


def methodology(provenance_line):
    return dict(model_id="daily_variance_v1", return_definition="log close returns",
                annualization_basis="sqrt(252)", calibration_method="causal_log_cqr",
                purge_rule="calibrate origin t on origins i with completion_date(i) <= "
                           "origin_date(t)",
                limitations=[
                    "Bundled fixture, not a live service answer: " + provenance_line,
                    "Fit windows of 253 bars leave GARCH persistence imprecise; see the "
                    "bootstrap intervals.",
                    "Calibrated fans: sessions 1, 5 and 21 take their horizon's calibration "
                    "factors; a session between two of these horizons takes, for each band, the "
                    "factor whose logarithm is interpolated linearly in the logarithm of the "
                    "session count between the two horizons' factors. The production forecast "
                    "and the lagged selector are calibrated on the walk-forward record of the "
                    "estimator they resolve to or select.",
                    "Calibrated bands are kept nested: a band that its own factor leaves short "
                    "of the band within it is widened further, both ends by one factor, until it "
                    "holds it; no band is narrowed, and hit flags and coverage count the bands "
                    "as written.",
                    "Range estimators assume continuous trading inside a session; overnight "
                    "gaps enter only Yang-Zhang.",
                ])


def subject(identifier, display, bars, source_line):
    last = len(bars["close"]) - 1
    return dict(identifier=identifier, display_name=display,
                source="bundled_fixture:seeded_simulation", is_mock=True,
                adjustment_basis="none (simulated prices)",
                forecast_origin_session=bars["dates"][last],
                history_close_at=bars["dates"][last] + "T21:00:00+00:00",
                quote_price=r6(bars["close"][last]),
                quote_timestamp=bars["dates"][last] + "T21:00:00+00:00",
                sample_bars=len(bars["close"]), fit_window_bars=TRAIN_BARS,
                return_observations=len(bars["close"]) - 1, entitlement_context="bundled_fixture")


def analysis(mode, subj, bars, returns, records, calibration_records, timeline_records,
             excluded, seed, provenance_line):
    cards, trajectories, disagreement, fc, resolved = final_analysis(
        bars, returns, records, calibration_records)
    document = dict(schema_version="nimbo_lab_v1", generated_at=GENERATED_AT, mode=mode,
                    subject=subj, selected_horizon_sessions=21, use_calibrated_intervals=True,
                    active_estimator="nimbo_production", resolved_method=resolved,
                    estimators=cards, trajectories=trajectories,
                    mean_reversion=mean_reversion(fc, resolved),
                    regime=regime_section(calibration_records, timeline_records, returns,
                                          len(bars["close"]) - 1),
                    disagreement=disagreement,
                    walk_forward=walk_forward_section(calibration_records, excluded, seed),
                    methodology_and_limitations=methodology(provenance_line),
                    export_digest_sha256="")
    reason = fallback_reason(fc, resolved)
    if reason:
        document["fallback_reason"] = reason
    document["export_digest_sha256"] = analysis_digest(document)
    print("analysed %s (%.0f s)" % (subj["identifier"], time.monotonic() - STARTED))
    return document


# ---------------------------------------------------------------- the analysis digest

def export_number(x):
    """A number as the console's JSON export writes it: integral values below 2^53 as integers,
    others in the shorter of the fixed and the exponent form of their shortest round-trip
    digits (a tie keeps the fixed form), the exponent with a sign and at least two digits."""
    if isinstance(x, int):
        return str(x)
    if x == int(x) and abs(x) < 2 ** 53:
        return str(int(x))
    sign, digits, exponent = decimal.Decimal(repr(x)).as_tuple()
    point = len(digits) + exponent   # digits before the decimal point
    digits = "".join(map(str, digits)).rstrip("0")
    if point <= 0:
        fixed = "0." + "0" * -point + digits
    elif point >= len(digits):
        fixed = digits + "0" * (point - len(digits))
    else:
        fixed = digits[:point] + "." + digits[point:]
    e = point - 1
    scientific = "%s%s%se%s%02d" % (digits[0], "." if len(digits) > 1 else "", digits[1:],
                                   "-" if e < 0 else "+", abs(e))
    return ("-" if sign else "") + (fixed if len(fixed) <= len(scientific) else scientific)


def export_text(value, depth=0):
    """The console's reproducible JSON export: keys sorted, four-space indentation."""
    inner = "    " * (depth + 1)
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return export_number(value)
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, dict):
        members = ",\n".join(inner + json.dumps(k, ensure_ascii=False) + ": " +
                             export_text(value[k], depth + 1) for k in sorted(value))
        return "{\n" + members + ("\n" if members else "") + "    " * depth + "}"
    if isinstance(value, list):
        items = ",\n".join(inner + export_text(v, depth + 1) for v in value)
        return "[\n" + items + ("\n" if items else "") + "    " * depth + "]"
    raise TypeError("no JSON form for %r" % (value,))


def analysis_digest(document):
    """SHA-256 of the analysis's reproducible JSON export with an empty digest field: the digest
    the console computes for an analysis that carries none."""
    unsigned = dict(document, export_digest_sha256="")
    return hashlib.sha256((export_text(unsigned) + "\n").encode("utf-8")).hexdigest()


def write(name, document, folder=OUT):
    path = os.path.join(folder, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=1, sort_keys=True, ensure_ascii=False)
        f.write("\n")
    print("wrote", os.path.relpath(path))


def walk_forward_record(records):
    """One security's walk-forward as the tests read it to calibrate again on their own: per
    origin its date, the estimator the production resolved to and the lagged selector's choice;
    per horizon each origin's completion date and realized volatility (percent) and every base
    estimator's raw fan (p05 .. p95, percent) as the walk-forward scored it."""
    return dict(
        origin_dates=[r["date"] for r in records],
        resolved_method=[r["resolved"] for r in records],
        lagged_choice={str(h): [r["choice"][h] for r in records] for h in HORIZONS},
        horizons={str(h): dict(
            completion_dates=[r["per"]["garch_t8"][h]["completion"] for r in records],
            realized_vol_pct=[r["per"]["garch_t8"][h]["realized"] for r in records],
            raw_vol_pct_quantiles={m: [r["per"][m][h]["raw"] for r in records]
                                   for m in BASE_METHODS})
            for h in HORIZONS})


def write_compact_lists(path, document):
    """Writes `document` as indented JSON with every innermost list on one line: the records'
    thousands of fans stay readable, one origin to a line."""
    text = json.dumps(document, indent=1, sort_keys=True, ensure_ascii=False)
    text = re.sub(r"\[\s+([^\[\]{}]*?)\s+\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n")
    print("wrote", os.path.relpath(path))


def final_fit_window(returns):
    """The log returns the final GARCH fits of an analysis are made on (forecast_at's window at
    the last bar), as a list of floats that read back exactly."""
    last = len(returns) - 1
    return [float(r) for r in returns[last - TRAIN_BARS + 2:last + 1]]


def main():
    goog_dates = business_days_between(datetime.date(2004, 8, 19), datetime.date(2018, 12, 31))
    spy_dates = business_days_between(datetime.date(2008, 1, 2), datetime.date(2018, 12, 31))
    synth_dates = business_days(datetime.date(2019, 1, 2), 1600)
    goog = simulate_bars(2004, goog_dates, 50.0, 30.0, ((0.7, 1.0, 2.0), (0.985, 0.99, 0.95)), 0.22)
    spy = simulate_bars(2008, spy_dates, 140.0, 17.0, ((0.55, 1.0, 2.8), (0.985, 0.99, 0.95)), 0.15)
    synth = simulate_bars(7, synth_dates, 100.0, 22.0,
                          ((0.35, 1.0, 2.6, 5.0), (0.992, 0.99, 0.985, 0.97)), 0.18)

    goog_records, goog_returns = walk_forward("GOOG", goog, 148, 41)
    spy_records, spy_returns = walk_forward("SPY", spy, 94, 42)
    synth_records, synth_returns = walk_forward("SYNTH", synth, 60, 43)

    sim = "seeded simulation (GARCH(1,1)-t variance, Markov regime levels, overnight gaps and " \
          "390-step intraday paths) on a Monday-to-Friday calendar; not market data."
    goog_line = "GOOG-calibrated OHLC, %s to %s, simulation seed 2004; %s" % (
        goog_dates[0], goog_dates[-1], sim)
    spy_line = "SPY-calibrated OHLC, %s to %s, simulation seed 2008; %s" % (
        spy_dates[0], spy_dates[-1], sim)
    synth_line = "four-regime OHLC series of 1600 sessions, simulation seed 7; %s" % sim

    goog_doc = analysis("benchmark", subject("GOOG", "Alphabet-like simulated series (bundled "
                                                     "fixture)", goog, goog_line),
                        goog, goog_returns, goog_records, goog_records, goog_records,
                        {"GOOG": 1}, 51, goog_line)
    spy_doc = analysis("benchmark", subject("SPY", "S&P 500 ETF-like simulated series (bundled "
                                                   "fixture)", spy, spy_line),
                       spy, spy_returns, spy_records, spy_records, spy_records,
                       {"SPY": 1}, 52, spy_line)
    panel_subject = subject("PANEL242", "GOOG + SPY simulated panel; forecast cards for SPY "
                                        "(bundled fixture)", spy, spy_line)
    panel_subject["sample_bars"] = len(goog_dates) + len(spy_dates)
    panel_subject["return_observations"] = len(goog_dates) + len(spy_dates) - 2
    panel_line = "panel of the two seeded simulations (GOOG seed 2004, SPY seed 2008); " + sim
    panel_doc = analysis("benchmark", panel_subject, spy, spy_returns, spy_records,
                         goog_records + spy_records, spy_records, {"GOOG": 1, "SPY": 1}, 53,
                         panel_line)
    synth_doc = analysis("synthetic", subject("SYNTH_REGIME", "Synthetic multi-regime series "
                                                              "(bundled fixture)", synth,
                                              synth_line),
                         synth, synth_returns, synth_records, synth_records, synth_records,
                         {"SYNTH": 1}, 54, synth_line)
    catalog = dict(
        schema_version="nimbo_lab_v1", model_id="daily_variance_v1",
        supported_horizons=list(HORIZONS), supported_modes=["benchmark", "synthetic",
                                                            "live_equity"],
        datasets=[
            dict(dataset_id="PANEL_242_BENCHMARK", display_name="Panel 242 (GOOG + SPY)",
                 mode="benchmark", description="Both simulated benchmark series walked forward "
                 "together (bundled fixture).", bars=len(goog_dates) + len(spy_dates),
                 origins=242),
            dict(dataset_id="GOOG_2004_2018_BENCHMARK", display_name="GOOG (148 Origins)",
                 mode="benchmark", description="GOOG-calibrated seeded simulation, " +
                 goog_dates[0] + " to " + goog_dates[-1] + " (bundled fixture).",
                 bars=len(goog_dates), origins=148),
            dict(dataset_id="SPY_2008_2018_BENCHMARK", display_name="SPY (94 Origins)",
                 mode="benchmark", description="SPY-calibrated seeded simulation, " +
                 spy_dates[0] + " to " + spy_dates[-1] + " (bundled fixture).",
                 bars=len(spy_dates), origins=94),
            dict(dataset_id="SYNTHETIC_REGIME_DEMO", display_name="Synthetic Multi-Regime",
                 mode="synthetic", description="Four-regime seeded simulation (bundled fixture).",
                 bars=len(synth_dates), origins=60),
        ],
        estimators=[dict(method=m, display_name=ESTIMATORS[m]["display"],
                         family=ESTIMATORS[m]["family"], min_bars=ESTIMATORS[m]["min_bars"],
                         mean_reverting=ESTIMATORS[m]["mean_reverting"],
                         uses_intraday_range=ESTIMATORS[m]["range"],
                         uses_overnight_gaps=ESTIMATORS[m]["gaps"],
                         summary=ESTIMATORS[m]["summary"])
                    for m in ["nimbo_production"] + BASE_METHODS],
        calibration_method="causal_log_cqr", min_calibration_origins=MIN_CAL)
    os.makedirs(OUT, exist_ok=True)
    write("nimbo_catalog", catalog)
    write("nimbo_goog_148", goog_doc)
    write("nimbo_spy_94", spy_doc)
    write("nimbo_panel_242", panel_doc)
    write("nimbo_synthetic_regime", synth_doc)
    write(os.path.splitext(os.path.basename(FIT_WINDOWS))[0], dict(
        note="Log close returns of the final fit window of each analysis (the panel's cards are "
             "fitted on SPY's); written by tools/forecast/generate_fixtures.py.",
        nimbo_goog_148=final_fit_window(goog_returns), nimbo_spy_94=final_fit_window(spy_returns),
        nimbo_panel_242=final_fit_window(spy_returns),
        nimbo_synthetic_regime=final_fit_window(synth_returns)), os.path.dirname(FIT_WINDOWS))
    write_compact_lists(WALK_FORWARD_RECORDS, dict(
        note="Each security's walk-forward origins as the forecast fixtures scored them (an "
             "analysis's securities are those of its origin trace); written by "
             "tools/forecast/generate_fixtures.py.",
        securities=dict(GOOG=walk_forward_record(goog_records),
                        SPY=walk_forward_record(spy_records),
                        SYNTH=walk_forward_record(synth_records))))


if __name__ == "__main__":
    sys.exit(main())
