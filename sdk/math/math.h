#pragma once

/// \file
/// The math value types of the SDK, in namespace XSI::MATH: include this one header.
///
/// Conventions, relied on by every other file of the project:
///
///  - Every component and every angle is a double; angles are radians.
///  - Matrices are stored row-major: element (r, c) of a CMatrix3 at index 3r + c, of a CMatrix4 at
///    index 4r + c.
///  - Vectors are row vectors multiplied on the left, v' = v * M, so row r of a rotation matrix is
///    the image of the unit axis r (a quarter turn about +Z carries the Y axis onto -X):
///
///        [x' y' z'] = [x y z] * | m0 m1 m2 |      x' = x*m0 + y*m3 + z*m6
///                               | m3 m4 m5 |      y' = x*m1 + y*m4 + z*m7
///                               | m6 m7 m8 |      z' = x*m2 + y*m5 + z*m8
///
///  - A point is the row [x y z 1] times a CMatrix4, then divided by the resulting w. The
///    translation of a transformation lies in row 3 (elements 12, 13, 14) and the last column of an
///    affine matrix is (0, 0, 0, 1).
///  - A quaternion is stored x, y, z, w with the scalar w last; the identity is (0, 0, 0, 1).
///  - Rotations compose with the Hamilton product p (x) q, which applies q first, then p.
///  - Rotations are right-handed: a positive angle about +Z turns +X towards +Y.
///  - Euler angles are "XYZ": the rotation about X is applied first, then Y, then Z.

#include "sdk/math/matrix3.h"
#include "sdk/math/matrix4.h"
#include "sdk/math/quaternion.h"
#include "sdk/math/rotation.h"
#include "sdk/math/transformation.h"
#include "sdk/math/vector3.h"
