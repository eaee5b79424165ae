"""Exports a scene with skins and tubes in four forms and checks each as an engine would read it.

    skinned_gltf_check.py <zelvar-rig> <node> <node_modules> <validate_gltf.mjs> <scene> <out>
                          [<mesh.obj>]

The forms: .glb and .gltf, each with the axes and the curve and without them (the latter bound at
the middle frame, one of them Z up in centimetres). The Khronos validator must find no error and
no warning in any. Then each is read here, with its own glTF parsing and skinning in numpy (none
of the writer's code): at the first, the middle and the last frame every joint's world matrix
equals the JSON report's transform (mapped by the root) within 1e-6 of its size; at the rest
frame the skinned mesh is the bind mesh within 1e-6 of the mesh's size; the weights sum to 1
within 1e-6, at most four per vertex, on joints of the skin. The skinned vertices of the
first, middle and last frames of the pages' assets are written to <out>_<form>.skinned.json for
the page test to compare with three.js's. With an OBJ mesh, a fifth form binds it, and each of
its vertices must be weighted between the two vertebrae on either side of the place of the chain
nearest to it, by where that place lies between them.
"""
import base64
import json
import struct
import subprocess
import sys

import numpy as np

COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
TYPES = {5121: np.uint8, 5123: np.uint16, 5125: np.uint32, 5126: np.float32}
failures = []


def fail(message):
    failures.append(message)
    print(f"FAIL {message}")


def read_asset(path):
    """The document and its binary buffer, from a .glb or a .gltf with an embedded buffer."""
    data = open(path, "rb").read()
    if path.endswith(".glb"):
        magic, version, length = struct.unpack_from("<III", data, 0)
        assert magic == 0x46546C67 and version == 2 and length == len(data), path
        json_length, json_type = struct.unpack_from("<II", data, 12)
        assert json_type == 0x4E4F534A
        document = json.loads(data[20:20 + json_length])
        at = 20 + json_length
        binary = b""
        if at < len(data):
            bin_length, bin_type = struct.unpack_from("<II", data, at)
            assert bin_type == 0x004E4942
            binary = data[at + 8:at + 8 + bin_length]
        return document, binary
    document = json.loads(data)
    uri = document["buffers"][0]["uri"]
    prefix = "data:application/octet-stream;base64,"
    assert uri.startswith(prefix)
    return document, base64.b64decode(uri[len(prefix):])


def accessor(document, binary, index):
    a = document["accessors"][index]
    view = document["bufferViews"][a["bufferView"]]
    assert "byteStride" not in view
    count = a["count"] * COMPONENTS[a["type"]]
    values = np.frombuffer(binary, dtype=TYPES[a["componentType"]], count=count,
                           offset=view.get("byteOffset", 0) + a.get("byteOffset", 0))
    return values.reshape(a["count"], COMPONENTS[a["type"]]).astype(np.float64)


def trs_matrix(t, q, s):
    x, y, z, w = q
    r = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                  [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                  [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
    m = np.eye(4)
    m[:3, :3] = r * np.asarray(s, dtype=np.float64)
    m[:3, 3] = t
    return m


class Asset:
    def __init__(self, path):
        self.path = path
        self.document, self.binary = read_asset(path)
        d = self.document
        self.nodes = d["nodes"]
        self.parent = {}
        for i, node in enumerate(self.nodes):
            for child in node.get("children", []):
                self.parent[child] = i
        self.tracks = {}  # (node, path) -> (times, values)
        for animation in d.get("animations", []):
            for channel in animation["channels"]:
                sampler = animation["samplers"][channel["sampler"]]
                target = channel["target"]
                self.tracks[(target["node"], target["path"])] = (
                    accessor(d, self.binary, sampler["input"])[:, 0],
                    accessor(d, self.binary, sampler["output"]))
        extras = self.nodes[0]["extras"]
        self.first_frame = extras["firstFrame"]
        self.fps = extras["fps"]
        self.time_of_frame0 = extras["timeOfFrame0"]

    def local(self, index, frame):
        node = self.nodes[index]
        parts = {"translation": node.get("translation", [0, 0, 0]),
                 "rotation": node.get("rotation", [0, 0, 0, 1]),
                 "scale": node.get("scale", [1, 1, 1])}
        for path in parts:
            if (index, path) in self.tracks:
                times, values = self.tracks[(index, path)]
                time = self.time_of_frame0 + frame / self.fps
                key = int(np.argmin(np.abs(times - time)))
                assert abs(times[key] - time) <= 1e-6 * max(1.0, abs(time)), (frame, times[key])
                parts[path] = values[key]
        return trs_matrix(parts["translation"], parts["rotation"], parts["scale"])

    def world(self, index, frame):
        m = self.local(index, frame)
        while index in self.parent:
            index = self.parent[index]
            m = self.local(index, frame) @ m
        return m

    def skinned_meshes(self):
        """(node, skin, primitive) of every skinned mesh."""
        for i, node in enumerate(self.nodes):
            if "skin" in node:
                for primitive in self.document["meshes"][node["mesh"]]["primitives"]:
                    yield i, self.document["skins"][node["skin"]], primitive

    def skin(self, skin, primitive, frame):
        d = self.document
        attributes = primitive["attributes"]
        positions = accessor(d, self.binary, attributes["POSITION"])
        joints = accessor(d, self.binary, attributes["JOINTS_0"]).astype(np.int64)
        weights = accessor(d, self.binary, attributes["WEIGHTS_0"])
        inverse_binds = accessor(d, self.binary, skin["inverseBindMatrices"])
        # glTF's matrices are stored column after column.
        joint_matrices = np.array([self.world(j, frame) @ inverse_binds[k].reshape(4, 4).T
                                   for k, j in enumerate(skin["joints"])])
        homogeneous = np.c_[positions, np.ones(len(positions))]
        skinned = np.zeros_like(positions)
        for slot in range(4):
            moved = np.einsum("vij,vj->vi", joint_matrices[joints[:, slot]], homogeneous)[:, :3]
            skinned += weights[:, slot:slot + 1] * moved
        return positions, skinned


def nearest_weights(joints, point):
    """The weights of `point` on the polyline through `joints`, by the nearest place along it."""
    best = (np.inf, 0, 0.0)
    for s in range(max(1, len(joints) - 1)):
        a, b = joints[s], joints[min(s + 1, len(joints) - 1)]
        ab = b - a
        t = 0.0 if not ab.any() else float(np.clip((point - a) @ ab / (ab @ ab), 0.0, 1.0))
        d = np.linalg.norm(point - (a + t * ab))
        if d < best[0]:
            best = (d, s, t)
    weights = np.zeros(len(joints))
    weights[best[1]] += 1.0 - best[2]
    weights[min(best[1] + 1, len(joints) - 1)] += best[2]
    return weights


def check_nearest_weights(path, asset, skin, primitive, rest_frame):
    d = asset.document
    attributes = primitive["attributes"]
    positions = accessor(d, asset.binary, attributes["POSITION"])
    joints = accessor(d, asset.binary, attributes["JOINTS_0"]).astype(np.int64)
    weights = accessor(d, asset.binary, attributes["WEIGHTS_0"])
    places = np.array([asset.world(j, rest_frame)[:3, 3] for j in skin["joints"]])
    worst = 0.0
    for v, p in enumerate(positions):
        got = np.zeros(len(places))
        np.add.at(got, joints[v], weights[v])
        worst = max(worst, np.max(np.abs(got - nearest_weights(places, p))))
    print(f"{path}: the mesh's weights differ from the nearest places' by up to {worst:.3g}")
    if not worst <= 1e-6:
        fail(f"{path}: a vertex is not weighted by the chain's place nearest to it ({worst:.3g})")


def check(path, report, frames, skinned_out=None, bound_by_nearest=False):
    asset = Asset(path)
    d = asset.document
    root = asset.local(0, frames[0])
    by_name = {node.get("name"): i for i, node in enumerate(asset.nodes)}
    skins = d.get("skins", [])
    if not skins:
        fail(f"{path}: no skin")
        return
    if not any(True for _ in asset.skinned_meshes()):
        fail(f"{path}: no skinned mesh")
    reported = {f["frame"]: {v["name"]: v for v in f["vertebrae"]} for f in report["frames"]}
    for skin in skins:
        skeleton = skin["skeleton"]
        # Flat: every joint a child of the skeleton node, which hangs under the root.
        if asset.parent.get(skeleton) != 0:
            fail(f"{path}: skin {skin['name']}'s skeleton is not under the root")
        for j in skin["joints"]:
            if asset.parent.get(j) != skeleton:
                fail(f"{path}: joint {asset.nodes[j]['name']} is not a child of its skeleton")
        # In chain order: along the curve at the rest frame.
        rest = reported[asset.nodes[0]["extras"]["restFrame"]]
        places = [rest[asset.nodes[j]["name"]]["percentage"] for j in skin["joints"]]
        if places != sorted(places):
            fail(f"{path}: skin {skin['name']}'s joints are not in chain order: {places}")
        worst = 0.0
        for frame in frames:
            for j in skin["joints"]:
                pose = reported[frame][asset.nodes[j]["name"]]
                want = root @ trs_matrix(pose["position"], pose["quaternion"], pose["scaling"])
                got = asset.world(j, frame)
                error = np.max(np.abs(got - want)) / max(1e-30, np.max(np.abs(want)))
                worst = max(worst, error)
                if not error <= 1e-6:
                    fail(f"{path}: frame {frame}, joint {asset.nodes[j]['name']}: world matrix "
                         f"off the report's by {error:.3g} of its size")
        print(f"{path}: skin {skin['name']}, {len(skin['joints'])} joints, frames {frames}: "
              f"largest relative difference of a joint's world matrix {worst:.3g}")
    rest_frame = asset.nodes[0]["extras"]["restFrame"]
    expected = {}
    for node, skin, primitive in asset.skinned_meshes():
        if asset.parent.get(node) is not None or node not in d["scenes"][0]["nodes"]:
            fail(f"{path}: skinned mesh {asset.nodes[node]['name']} is not a root of the scene")
        attributes = primitive["attributes"]
        if "JOINTS_1" in attributes or "WEIGHTS_1" in attributes:
            fail(f"{path}: more than four influences per vertex")
        weights = accessor(d, asset.binary, attributes["WEIGHTS_0"])
        joints = accessor(d, asset.binary, attributes["JOINTS_0"])
        sums = weights.sum(axis=1)
        if not np.all(np.abs(sums - 1.0) <= 1e-6):
            fail(f"{path}: weights sum to {sums.min()} to {sums.max()}")
        if np.any(weights < 0) or np.any(joints[weights > 0] >= len(skin["joints"])):
            fail(f"{path}: a negative weight or a joint outside the skin")
        if bound_by_nearest:
            check_nearest_weights(path, asset, skin, primitive, rest_frame)
        bind, skinned = asset.skin(skin, primitive, rest_frame)
        size = np.max(np.abs(bind))
        error = np.max(np.abs(skinned - bind)) / size
        print(f"{path}: {asset.nodes[node]['name']}, {len(bind)} vertices: at the rest frame "
              f"{rest_frame} the skinned mesh is off the bind mesh by {error:.3g} of its size")
        if not error <= 1e-6:
            fail(f"{path}: at the rest frame the skinned mesh is off the bind mesh by {error:.3g}")
        # The mesh moves with the rig: elsewhere it is not the bind mesh (unless the rig stays).
        expected[asset.nodes[node]["name"]] = {
            str(frame): asset.skin(skin, primitive, frame)[1].ravel().tolist() for frame in frames}
    if skinned_out:
        with open(skinned_out, "w") as out:
            json.dump(expected, out)
    return by_name


def main():
    rig, node, modules, validator, scene, out = sys.argv[1:7]
    obj = sys.argv[7] if len(sys.argv) > 7 else None
    forms = {
        "skin.glb": ["--gltf-skin", "--gltf-mesh", "tube", "--html", f"{out}_skin.html"],
        "skin.gltf": ["--gltf-skin", "--gltf-mesh", "tube"],
        "engine.glb": ["--gltf-skin", "--gltf-mesh", "tube", "--gltf-no-gizmos",
                       "--gltf-no-curve", "--gltf-rest-frame", "MIDDLE"],
        "engine.gltf": ["--gltf-skin", "--gltf-mesh", "tube", "--gltf-no-gizmos",
                        "--gltf-no-curve", "--gltf-rest-frame", "MIDDLE", "--gltf-up", "Z",
                        "--metres-per-unit", "0.01", "--html", f"{out}_engine.html"],
    }
    if obj:
        forms["obj.glb"] = ["--gltf-skin", "--gltf-mesh", obj, "--html", f"{out}_obj.html"]
    subprocess.run([rig, scene, "--quiet", "--json", f"{out}.json"], check=True)
    report = json.load(open(f"{out}.json"))
    numbers = [f["frame"] for f in report["frames"]]
    frames = sorted({numbers[0], numbers[len(numbers) // 2], numbers[-1]})
    paths = []
    for form, options in forms.items():
        options = [str(numbers[len(numbers) // 2]) if o == "MIDDLE" else o for o in options]
        paths.append(f"{out}_{form}")
        subprocess.run([rig, scene, "--quiet", "--gltf", paths[-1]] + options, check=True)
    if subprocess.run([node, validator, modules] + paths).returncode != 0:
        fail("the validator found errors or warnings")
    for path in paths:
        page_form = path.endswith(("_skin.glb", "_engine.gltf", "_obj.glb"))
        check(path, report, frames, path.rsplit(".", 1)[0] + ".skinned.json" if page_form else None,
              bound_by_nearest=path.endswith("_obj.glb"))
    # Without gizmos and curve the asset holds the skeleton and the skinned meshes alone.
    engine = Asset(f"{out}_engine.glb")
    if any(n.get("extras", {}).get("role") in ("curve",) for n in engine.nodes) or any(
            "mesh" in n and "skin" not in n for n in engine.nodes):
        fail("--gltf-no-gizmos --gltf-no-curve left an axes mesh or the curve in the asset")
    print(f"{len(failures)} failures")
    sys.exit(1 if failures else 0)


main()
