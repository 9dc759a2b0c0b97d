#pragma once

#include <vector>

// The early-exercise boundary of an American put by a method of the tests' own, to check the
// exhibit's boundary independently of the generator that wrote it.
//
// The critical spot B(τ), τ years before expiry, satisfies the value-matching equation of the
// early-exercise premium (Kim 1990), here in the ratio form of Andersen, Lake and Offengenden:
//
//   B(τ) = K e^{−(r−q)τ} [Φ(d−(τ, B/K)) + r ∫₀^τ e^{ru} Φ(d−(τ−u, B(τ)/B(u))) du]
//                      / [Φ(d+(τ, B/K)) + q ∫₀^τ e^{qu} Φ(d+(τ−u, B(τ)/B(u))) du].
//
// B is held at the nodes of a mesh in √τ and taken as linear in √τ between them; each integral
// is a sum over the mesh's panels, each by 4-point Gauss-Legendre in a variable that keeps it
// smooth (√u on the first, √(τ − u) on the others). The equation is iterated on the whole mesh
// until no node moves. The error of linear interpolation falls as the square of the mesh's
// width, so the solve on a mesh, on its intervals halved and on them quartered gives two
// Richardson extrapolations; their difference bounds the error of the first and so of the
// second, which is returned.
struct KimPutMarket
{
    double strike = 0;
    double vol = 0;   // decimal
    double rate = 0;  // decimal, above zero
    double yield = 0; // decimal
};

struct KimCriticalSpot
{
    double spot = 0;
    // A bound on how far `spot` may lie from the exact boundary: the change between the two
    // extrapolations.
    double errorBound = 0;
};

// The critical spot at each horizon in years (each above zero), in the order given.
std::vector<KimCriticalSpot> kimPutCriticalSpots(const KimPutMarket& market,
                                                 const std::vector<double>& years);
