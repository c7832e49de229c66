/*
 * Accumulates power sums of shifted times and positions and solves both axes from one matrix.
 * fit() leaves the sums unchanged, so adding can go on afterwards; the free functions evaluate its
 * result and subtract the same origin from t.
 */
#include "motion/quadratic_sums.h"

namespace bt {

QuadraticSums::QuadraticSums(double origin, cv::Point2d centre) : origin_(origin), centre_(centre) {}

void QuadraticSums::add(double t, cv::Point2d p)
{
    const double s = t - origin_;
    const double x = p.x - centre_.x;
    const double y = p.y - centre_.y;
    // power runs through 1, s, s^2, s^3, s^4: a point at s = 2 adds 1, 2, 4, 8 and 16 to s_.
    double power = 1.0;
    for (int k = 0; k < 5; ++k) {
        s_[k] += power;
        if (k < 3) {
            sx_[k] += x * power;
            sy_[k] += y * power;
        }
        power *= s;
    }
    xx_ += x * x;
    yy_ += y * y;
    ++count_;
}

void QuadraticSums::add(const QuadraticSums& other)
{
    for (int k = 0; k < 5; ++k)
        s_[k] += other.s_[k];
    sx_ += other.sx_;
    sy_ += other.sy_;
    xx_ += other.xx_;
    yy_ += other.yy_;
    count_ += other.count_;
}

std::optional<QuadraticPair> QuadraticSums::fit() const
{
    if (count_ < 3)
        return std::nullopt;
    // Entry (i, j) is s_[i + j], so five sums fill the matrix. Repeated times can leave it
    // singular even with three points, which the Cholesky step reports.
    const cv::Matx33d normal(s_[0], s_[1], s_[2], s_[1], s_[2], s_[3], s_[2], s_[3], s_[4]);
    QuadraticPair q;
    bool invertible = false;
    q.inverse = normal.inv(cv::DECOMP_CHOLESKY, &invertible);
    if (!invertible)
        return std::nullopt;
    q.x = q.inverse * sx_;
    q.y = q.inverse * sy_;
    // Residual squares = sum v^2 - b^T c for each axis; rounding may leave a tiny
    // negative number for an exact fit.
    const double squares = xx_ - q.x.dot(sx_) + yy_ - q.y.dot(sy_);
    q.squares = std::max(0.0, squares);
    // Only the constant terms take the centre back, and only after the residual, whose sums are
    // relative to the centre.
    q.x[0] += centre_.x;
    q.y[0] += centre_.y;
    q.origin = origin_;
    return q;
}

cv::Point2d positionAt(const QuadraticPair& q, double t)
{
    const double s = t - q.origin;
    return {q.x[0] + q.x[1] * s + q.x[2] * s * s, q.y[0] + q.y[1] * s + q.y[2] * s * s};
}

cv::Point2d velocityAt(const QuadraticPair& q, double t)
{
    const double s = t - q.origin;
    return {q.x[1] + 2.0 * q.x[2] * s, q.y[1] + 2.0 * q.y[2] * s};
}

double velocityVarianceFactor(const QuadraticPair& q, double t)
{
    // The velocity's derivatives by the three coefficients; at the origin the result is inverse(1,
    // 1).
    const cv::Vec3d g(0.0, 1.0, 2.0 * (t - q.origin));
    return g.dot(q.inverse * g);
}

} // namespace bt
