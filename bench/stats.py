# SPDX-License-Identifier: GPL-3.0-or-later
"""Summaries of a set of measurements: median, p99, spread."""

import math


def percentile(values, p):
    """The nearest-rank percentile: the smallest value with at least p per cent at or below."""
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100 * len(ordered)))
    return ordered[rank - 1]


def summary(values):
    """n, mean, median, p99, standard deviation, min and max; None without values."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    n = len(values)
    mean = sum(values) / n
    sd = math.sqrt(sum((v - mean) ** 2 for v in values) / (n - 1)) if n > 1 else 0.0
    return {"n": n, "mean": mean, "median": percentile(values, 50), "p99": percentile(values, 99),
            "sd": sd, "min": min(values), "max": max(values)}
