// Running sums for least-squares quadratics of x(t) and y(t): points can be added one
// at a time and the fit read at any moment, so every split of a run costs O(1).
#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace bt {

// The two quadratics through the points added so far, in time relative to `origin`.
struct QuadraticPair {
    cv::Vec3d x;          // x(t) = x[0] + x[1] s + x[2] s^2, s = t - origin
    cv::Vec3d y;
    double squares = 0.0; // residual sum of squares of x and y together, px^2
    cv::Matx33d inverse;  // (A^T A)^-1 of the design 1, s, s^2: the coefficients' covariance over sigma^2
    double origin = 0.0;
};

class QuadraticSums {
public:
    // `origin` is subtracted from every time and `centre` from every position, which
    // keeps the sums well conditioned however late in the clip the points lie.
    QuadraticSums(double origin, cv::Point2d centre);

    // Adds one point.
    void add(double t, cv::Point2d p);
    // Adds every point of `other`, which must share the origin and centre.
    void add(const QuadraticSums& other);
    // The fit, when at least three points at distinct times were added.
    std::optional<QuadraticPair> fit() const;
    // Number of points added.
    int count() const { return count_; }

private:
    double origin_;
    cv::Point2d centre_;
    int count_ = 0;
    double s_[5] = {0, 0, 0, 0, 0}; // sum of s^k, k = 0..4
    cv::Vec3d sx_, sy_;              // sum of x s^k, y s^k, k = 0..2
    double xx_ = 0.0, yy_ = 0.0;     // sum of x^2 + y^2 split by axis
};

// Position and velocity of a fitted pair at time t.
cv::Point2d positionAt(const QuadraticPair& q, double t);
cv::Point2d velocityAt(const QuadraticPair& q, double t);
// Variance of the velocity's x (or y) at time t per unit position variance.
double velocityVarianceFactor(const QuadraticPair& q, double t);

} // namespace bt
