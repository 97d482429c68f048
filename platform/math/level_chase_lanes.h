// The chase of many walkers side by side, written once for any vector type of kLanes floats
// (the narrow one of two 128-bit halves, eight walkers; the wide one of two 256-bit registers,
// sixteen): each is
// a set of functions found by argument lookup (add, sub, mul, div, root, gt, lt, le, eq, both,
// either, unless, lanes; pick where it has its own) and V::all, V::yes, V::flip_sign, V::load
// and V::store (eight floats from and to a column, 32-byte aligned), V::store_records (four
// vectors' lanes as eight 16-byte aligned records of four floats). Every lane repeats
// level_chase_one()'s operations in the same order; vector roots, divisions, products and sums
// round exactly as the scalar ones, so each lane's bits are the scalar ones.
// Included only by level_chase.cpp and level_chase_wide.cpp, after everything else they include
// (the wide one compiles what follows for wider registers).
// Pitfall: nothing here may be shared between the two (it is all internal or a template of V),
// so the wide code is never what a narrow caller runs.
#pragma once

namespace ff {

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// The wide form is built too (level_chase_wide.cpp), and level_chase() runs it where the
// processor has the wide registers.
#define FF_CHASE_WIDE_LANES 1
constexpr int kWideLanes = 16;  // walkers per call of the wide form
int chase_lanes_wide(LevelChaseColumns& c, std::size_t at, float t);
#endif

namespace {

template <class V>
V pick(V m, V x, V y) { return either(both(m, x), unless(m, y)); }  // m ? x : y (m a lane mask)
template <class V>
V negated(V x) { return V::flip_sign(x); }
template <class V>
V finite(V x) { return eq(sub(x, x), V::all(0.0f)); }  // x - x is 0 exactly when x is finite, else NaN

// Walkers [at, at + V::kLanes) of the columns (at a multiple of it): their results and bits
// (ored into the columns' bits, which hold none of these lanes yet). Returns the mask (bit per
// lane) of those to redo one by one.
template <class V>
int chase_lanes(LevelChaseColumns& c, std::size_t at, float t) {
  const V zero = V::all(0.0f), one = V::all(1.0f), eps = V::all(kNormalizeEpsilon);
  const V yes = V::yes();  // a lane's true
  const V px = V::load(c.px + at), py = V::load(c.py + at), pz = V::load(c.pz + at);
  const V qx = V::load(c.qx + at), qy = V::load(c.qy + at), qz = V::load(c.qz + at), qw = V::load(c.qw + at);
  const V gx = V::load(c.gx + at), gy = V::load(c.gy + at), gz = V::load(c.gz + at);
  const V step = V::load(c.max_step + at);

  // aim and whether it turns
  const V ax = sub(gx, px), ay = sub(py, py), az = sub(gz, pz);
  const V len = root(add(add(mul(ax, ax), mul(ay, ay)), mul(az, az)));
  const V turns = gt(len, eps);
  V general = unless(both(eq(ay, zero), both(eq(qx, zero), eq(qz, zero))), yes);  // not level

  // level_look_rotation(aim)
  const V fx = div(ax, len), fy = ay, fz = div(az, len);
  general = either(general, both(eq(fx, zero), both(eq(fy, zero), eq(fz, zero))));
  const V cx = sub(fz, mul(zero, fy)), cy = sub(mul(zero, fx), mul(zero, fz)), cz = sub(mul(zero, fy), fx);
  const V lr = root(add(add(mul(cx, cx), mul(cy, cy)), mul(cz, cz)));
  general = either(general, unless(gt(lr, eps), yes));
  const V rx = div(cx, lr), ry = cy, rz = div(cz, lr);
  const V ux = sub(mul(fy, rz), mul(fz, ry)), uy = sub(mul(fz, rx), mul(fx, rz)), uz = sub(mul(fx, ry), mul(fy, rx));
  const V trace = add(add(rx, uy), fz);
  const V first = gt(trace, zero);
  const V s1 = mul(root(add(trace, one)), V::all(2.0f));
  const V s3 = mul(root(sub(sub(add(one, uy), rx), fz)), V::all(2.0f));
  const V third = both(unless(first, unless(both(gt(rx, uy), gt(rx, fz)), gt(uy, fz))), gt(s3, zero));
  general = either(general, unless(either(first, third), yes));
  const V s = pick(first, s1, s3);
  const V bx0 = pick(first, sub(uz, fy), add(ux, ry));
  const V by0 = pick(first, div(sub(fx, rz), s), mul(V::all(0.25f), s));
  const V bz0 = pick(first, sub(ry, ux), add(fy, uz));
  const V bw0 = pick(first, mul(V::all(0.25f), s), div(sub(fx, rz), s));
  const V bl = root(add(mul(by0, by0), mul(bw0, bw0)));
  const V bunit = gt(bl, eps);
  const V bx = pick(bunit, bx0, zero), by = pick(bunit, div(by0, bl), zero), bz = pick(bunit, bz0, zero),
          bw = pick(bunit, div(bw0, bl), one);

  // level_slerp(rotation, b, t): the short lerp
  const float above_zero = t < 0.0f ? 0.0f : t;  // std::max(t, 0.0f), std::min(..., 1.0f): written out,
  const V tc = V::all(1.0f < above_zero ? 1.0f : above_zero);  // so no library code is built wide here
  const V d0 = add(add(add(mul(qx, bx), mul(qy, by)), mul(qz, bz)), mul(qw, bw));
  const V flip = lt(d0, zero);
  const V ex = pick(flip, negated(bx), bx), ey = pick(flip, negated(by), by), ez = pick(flip, negated(bz), bz),
          ew = pick(flip, negated(bw), bw);
  const V d = pick(flip, negated(d0), d0);
  general = either(general, unless(gt(d, V::all(0.9995f)), yes));
  const V lx = add(qx, mul(sub(ex, qx), tc)), ly = add(qy, mul(sub(ey, qy), tc)), lz = add(qz, mul(sub(ez, qz), tc)),
          lw = add(qw, mul(sub(ew, qw), tc));
  general = either(general, unless(both(eq(lx, zero), eq(lz, zero)), yes));
  const V ll = root(add(mul(ly, ly), mul(lw, lw)));
  const V lunit = gt(ll, eps);
  const V ox = pick(lunit, lx, zero), oy = pick(lunit, div(ly, ll), zero), oz = pick(lunit, lz, zero),
          ow = pick(lunit, div(lw, ll), one);

  // unit_rotation(o): o is level here (lx and lz are zeros or the lane is redone), so it is
  // level_normalize's level form, then a zero made the identity
  const V ol = root(add(mul(oy, oy), mul(ow, ow)));
  const V ounit = gt(ol, eps);
  V vx = pick(ounit, ox, zero), vy = pick(ounit, div(oy, ol), zero), vz = pick(ounit, oz, zero),
    vw = pick(ounit, div(ow, ol), one);
  const V void_turn = both(both(eq(vx, zero), eq(vy, zero)), both(eq(vz, zero), eq(vw, zero)));
  vx = pick(void_turn, zero, vx);
  vy = pick(void_turn, zero, vy);
  vz = pick(void_turn, zero, vz);
  vw = pick(void_turn, one, vw);

  // move_towards(position, goal, max_step)
  const V dx = sub(gx, px), dy = sub(gy, py), dz = sub(gz, pz);
  const V dist = root(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz)));
  const V arrive = either(le(dist, step), eq(dist, zero));
  const V k = div(step, dist);
  const V nx = pick(arrive, gx, add(px, mul(dx, k))), ny = pick(arrive, gy, add(py, mul(dy, k))),
          nz = pick(arrive, gz, add(pz, mul(dz, k)));

  const V tx = pick(turns, ox, qx), ty = pick(turns, oy, qy), tz = pick(turns, oz, qz), tw = pick(turns, ow, qw);
  const V wx = pick(turns, vx, qx), wy = pick(turns, vy, qy), wz = pick(turns, vz, qz), ww = pick(turns, vw, qw);
  V::store(c.nx + at, nx);
  V::store(c.ny + at, ny);
  V::store(c.nz + at, nz);
  V::store(c.rx + at, tx);
  V::store(c.ry + at, ty);
  V::store(c.rz + at, tz);
  V::store(c.rw + at, tw);
  V::store_records(c.unit + at, wx, wy, wz, ww);
  const V finite_rotation = both(both(finite(tx), finite(ty)), both(finite(tz), finite(tw)));
  const V finite_set = both(both(both(finite(nx), finite(ny)), both(finite(nz), finite(wx))),
                            both(finite(wy), both(finite(wz), finite(ww))));
  c.turns |= static_cast<uint64_t>(lanes(turns)) << at;
  c.settable |= static_cast<uint64_t>(lanes(both(turns, both(finite_rotation, finite_set)))) << at;
  return lanes(both(general, turns));
}

}  // namespace
}  // namespace ff
