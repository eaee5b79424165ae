// The rig viewer: plays the rig's glTF asset with three.js's own loader and animation mixer. The
// page written by --html embeds the asset, so it works from file:// offline. The page that
// `zelvar-rig --serve` serves carries instead where to ask for the latest run, and shows each new
// rig as it comes, keeping the frame shown and the camera.
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { CSS2DRenderer, CSS2DObject } from 'three/examples/jsm/renderers/CSS2DRenderer.js';

const view = document.getElementById('view');
const slider = document.getElementById('timeline');
const playButton = document.getElementById('play');
const frameNumber = document.getElementById('frame-number');

function fail(message) {
  const box = document.getElementById('error');
  box.style.display = 'block';
  box.textContent = message;
  console.error(message);
}

// Where the served page asks for the latest run; null in the offline page.
const liveMark = document.getElementById('rig-live');
const live = liveMark ? JSON.parse(liveMark.textContent) : null;

function decodeBase64(text) {
  const binary = atob(text.replace(/\s+/g, ''));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

function showInfo(info) {
  document.getElementById('title').textContent = `Rig ${info.scene}`;
  document.getElementById('subtitle').textContent =
    `plug-in ${info.plugin.name} ${info.plugin.version} (${info.plugin.file}), ${info.generator}`;
}

const renderer = new THREE.WebGLRenderer({ antialias: true });
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setClearColor(0xfbfbf8);
view.appendChild(renderer.domElement);
const labels = new CSS2DRenderer();
labels.domElement.style.position = 'absolute';
labels.domElement.style.top = '0';
labels.domElement.style.pointerEvents = 'none';
view.appendChild(labels.domElement);

const scene = new THREE.Scene();
scene.add(new THREE.HemisphereLight(0xffffff, 0x888877, 2.5));
const camera = new THREE.PerspectiveCamera(40, 1, 0.01, 1000);
const controls = new OrbitControls(camera, renderer.domElement);

function resize() {
  const width = view.clientWidth;
  const height = view.clientHeight;
  renderer.setSize(width, height);
  labels.setSize(width, height);
  camera.aspect = width / Math.max(height, 1);
  camera.updateProjectionMatrix();
}
window.addEventListener('resize', resize);
resize();

function addLabel(object, text, className) {
  const element = document.createElement('div');
  element.className = className;
  element.textContent = text;
  const label = new CSS2DObject(element);
  object.add(label);
}

// Frames are evaluated one after the other; frame i of the slider is the i-th key of every track.
let frames = [];
let keyTimes = null;
let mixer = null;
let action = null;
let vertebrae = [];
let current = 0;
let playing = false;
let playTime = 0;

function showFrame(index) {
  current = Math.max(0, Math.min(frames.length - 1, index));
  slider.value = String(current);
  frameNumber.textContent = `frame ${frames[current]} (${frames[0]} to ${frames[frames.length - 1]})`;
  if (action) {
    // The key's own time, so that the mixer returns the frame's samples unblended.
    action.time = keyTimes[current];
    mixer.update(0);
  }
}

let wholeRun = new THREE.Box3();
let axisReach = 0;
let frameShown = () => {};

// The length of a node's Y axis bar in its own space: the top of its axes mesh.
function yBarLength(node) {
  let length = 0;
  node.traverse((object) => {
    if (!object.isMesh) return;
    if (!object.geometry.boundingBox) object.geometry.computeBoundingBox();
    length = Math.max(length, object.geometry.boundingBox.max.y);
  });
  return length;
}

// The nodes of the vertebrae, the base and the target: children of the root, or of a chain's
// skeleton node where the asset has skins.
function rigNodes(root) {
  const nodes = [];
  root.traverse((object) => {
    if (object.userData.role === 'vertebra' || object.userData.role === 'base or target') {
      nodes.push(object);
    }
  });
  return nodes;
}

// How far the largest axes reach from their node: the framing keeps them in view.
function axesReach(root) {
  let reach = 0;
  const size = new THREE.Vector3();
  for (const child of rigNodes(root)) {
    reach = Math.max(reach, new THREE.Box3().setFromObject(child).getSize(size).length() / 2);
  }
  return reach;
}

// The skinned meshes of the asset (a tube or the rigger's mesh on each chain), and whether they
// are shown instead of the axes. An asset without them shows the axes; one without axes, them.
let skinnedMeshes = [];
let axesMeshes = [];
let showMesh = true;  // a choice: the page opens on the mesh, what an engine would show

const meshButton = document.getElementById('mesh-toggle');

function showMeshOrGizmos() {
  const meshShown = skinnedMeshes.length > 0 && (showMesh || axesMeshes.length === 0);
  for (const mesh of skinnedMeshes) mesh.visible = meshShown;
  for (const mesh of axesMeshes) mesh.visible = !meshShown;
  if (meshButton) {
    meshButton.hidden = skinnedMeshes.length === 0 || axesMeshes.length === 0;
    meshButton.textContent = meshShown ? 'Show axes' : 'Show mesh';
  }
}

function toggleMesh() {
  if (skinnedMeshes.length === 0 || axesMeshes.length === 0) return;
  showMesh = !showMesh;
  showMeshOrGizmos();
}
meshButton?.addEventListener('click', toggleMesh);

function setPlaying(on) {
  playing = on && frames.length > 1;
  playButton.textContent = playing ? 'Pause' : 'Play';
  if (playing) playTime = keyTimes[current];
}

slider.addEventListener('input', () => {
  setPlaying(false);
  showFrame(Number(slider.value));
});
playButton.addEventListener('click', () => setPlaying(!playing));
// The buttons frame the whole run and the frame shown (a page that reuses this script may lack
// them); so do the keys A and F.
document.getElementById('frame-run')?.addEventListener('click', () => frameBox(wholeRun));
document.getElementById('frame-shown')?.addEventListener('click', () => frameShown());
window.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.key === 'a' || event.key === 'A') frameBox(wholeRun);
  if (event.key === 'f' || event.key === 'F') frameShown();
  if (event.key === 'm' || event.key === 'M') toggleMesh();
});

function listWarnings(info) {
  const list = document.getElementById('warnings');
  list.replaceChildren();
  document.getElementById('no-warnings').style.display = info.warnings.length ? 'none' : 'block';
  for (const warning of info.warnings) {
    const item = document.createElement('li');
    if (warning.frame !== null) {
      const frame = document.createElement('span');
      frame.className = 'frame';
      frame.textContent = `frame ${warning.frame}`;
      item.appendChild(frame);
      const index = frames.indexOf(warning.frame);
      if (index >= 0) {
        item.classList.add('jump');
        item.title = 'show this frame';
        item.addEventListener('click', () => {
          setPlaying(false);
          showFrame(index);
        });
      }
    }
    item.appendChild(document.createTextNode(warning.message));
    list.appendChild(item);
  }
}

// The box of every place the rig reaches over the run: every node's positions over the frames,
// and everything drawn.
function runBox(gltf, root) {
  const box = new THREE.Box3();
  const point = new THREE.Vector3();
  root.updateMatrixWorld(true);
  for (const track of gltf.animations[0]?.tracks ?? []) {
    if (!track.name.endsWith('.position')) continue;
    for (let i = 0; i < track.values.length; i += 3) {
      box.expandByPoint(point.fromArray(track.values, i).applyMatrix4(root.matrixWorld));
    }
  }
  box.union(new THREE.Box3().setFromObject(root));
  return skinnedBox(box);
}

// `box` widened by the skinned meshes shown, as they are skinned now.
function skinnedBox(box) {
  for (const mesh of skinnedMeshes) {
    if (mesh.visible) box.union(new THREE.Box3().setFromObject(mesh, true));
  }
  return box;
}

// The box of the rig at the frame shown: its vertebrae, base and target, and its curve as drawn
// now (a moving curve's shape is a blend of morph targets).
function shownBox(root) {
  const box = new THREE.Box3();
  const point = new THREE.Vector3();
  root.updateMatrixWorld(true);
  for (const child of rigNodes(root)) box.expandByPoint(child.getWorldPosition(point));
  root.traverse((object) => {
    if (!object.isLine) return;
    const base = object.geometry.attributes.position;
    const morphs = object.geometry.morphAttributes.position ?? [];
    const weights = object.morphTargetInfluences ?? [];
    const morph = new THREE.Vector3();
    // glTF's morph targets are offsets from the base shape.
    for (let i = 0; i < base.count; ++i) {
      point.fromBufferAttribute(base, i);
      morphs.forEach((target, t) => {
        if (weights[t]) point.addScaledVector(morph.fromBufferAttribute(target, i), weights[t]);
      });
      box.expandByPoint(point.applyMatrix4(object.matrixWorld));
    }
  });
  return skinnedBox(box);
}

// Puts the camera where `box`, widened by the largest axes, is in view: seen from the front,
// right and above, at the distance at which its every corner is in view.
function frameBox(box) {
  const point = new THREE.Vector3();
  box = box.clone().expandByScalar(axisReach);
  const centre = box.getCenter(new THREE.Vector3());
  const direction = new THREE.Vector3(0.3, 0.6, 1.0).normalize();
  const right = new THREE.Vector3().crossVectors(new THREE.Vector3(0, 1, 0), direction).normalize();
  const up = new THREE.Vector3().crossVectors(direction, right);
  const tanV = Math.tan(THREE.MathUtils.degToRad(camera.fov / 2));
  const tanH = tanV * camera.aspect;
  let distance = 1e-3;
  for (let corner = 0; corner < 8; ++corner) {
    point.set(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
              corner & 4 ? box.max.z : box.min.z).sub(centre);
    const towards = point.dot(direction);
    distance = Math.max(distance, towards + Math.abs(point.dot(right)) / tanH,
                        towards + Math.abs(point.dot(up)) / tanV);
  }
  distance *= 1.02;
  camera.position.copy(centre).addScaledVector(direction, distance);
  camera.near = distance / 100;
  camera.far = distance * 100;
  camera.updateProjectionMatrix();
  controls.target.copy(centre);
  controls.update();
}

// The grid under everything the rig reaches over the run; it replaces the last rig's.
let grid = null;
function addGrid(box) {
  if (grid) {
    scene.remove(grid);
    grid.dispose();
  }
  const centre = box.getCenter(new THREE.Vector3());
  const size = box.getSize(new THREE.Vector3());
  grid = new THREE.GridHelper(2 * Math.max(size.x, size.z, 1e-3), 24, 0xc4c4bc, 0xe4e4de);
  grid.position.set(centre.x, box.min.y, centre.z);
  scene.add(grid);
}

// The rig shown, and whether the camera has been framed on a rig (once: later rigs keep it).
let shownScene = null;
let framed = false;

// Takes the rig shown out of the scene, with its labels, and frees what it held on the GPU.
function removeRig() {
  if (!shownScene) return;
  scene.remove(shownScene);
  shownScene.traverse((object) => {
    if (object.isCSS2DObject) object.element.remove();
    object.geometry?.dispose();
    for (const material of [object.material ?? []].flat()) material.dispose();
  });
  mixer?.stopAllAction();
  shownScene = null;
  mixer = null;
  action = null;
  keyTimes = null;
  vertebrae = [];
  skinnedMeshes = [];
  axesMeshes = [];
}

function start(gltf, info) {
  const keptFrame = frames.length ? frames[current] : null;
  removeRig();
  shownScene = gltf.scene;
  const root = gltf.scene.children[0];
  scene.add(gltf.scene);
  const extras = root.userData;
  const clip = gltf.animations[0];
  if (clip) {
    keyTimes = clip.tracks[0].times;
    mixer = new THREE.AnimationMixer(gltf.scene);
    action = mixer.clipAction(clip);
    action.setLoop(THREE.LoopOnce, 1);
    action.clampWhenFinished = true;
    action.play();
  }
  const count = keyTimes ? keyTimes.length : 1;
  frames = Array.from({ length: count }, (_, i) => extras.firstFrame + i);
  if (!keyTimes) keyTimes = new Float32Array(count);
  slider.max = String(count - 1);
  // Each node's extras say its role; its name is the asset's (see bindByNode).
  for (const child of rigNodes(root)) {
    child.userData.sceneName = assetNodeNames[gltf.parser.associations.get(child)?.nodes] ?? '';
    if (child.userData.role === 'vertebra') {
      vertebrae.push(child);
    } else if (child.userData.role === 'base or target') {
      addLabel(child, child.userData.sceneName, 'label mark');
    }
  }
  // Name every vertebra when there are few, else about two dozen spread along the chain.
  const every = vertebrae.length > 24 ? Math.ceil(vertebrae.length / 24) : 1;
  vertebrae.forEach((node, i) => {
    if (i % every === 0) addLabel(node, node.userData.sceneName, 'label');
  });
  gltf.scene.traverse((object) => {
    if (!object.isSkinnedMesh) return;
    // A mesh's frame box is its bind pose's; the skinned vertices move, so it is never culled.
    object.frustumCulled = false;
    object.userData.sceneName = assetNodeNames[gltf.parser.associations.get(object)?.nodes] ?? '';
    skinnedMeshes.push(object);
  });
  for (const node of rigNodes(root)) {
    node.traverse((object) => {
      if (object.isMesh && !object.isSkinnedMesh) axesMeshes.push(object);
    });
  }
  showMeshOrGizmos();
  // The page opens on the first frame, framed on it; the whole run is a key or a click away. A
  // later rig keeps the frame shown (or the nearest of its frames, which follow each other), the
  // camera and whether it plays.
  wholeRun = runBox(gltf, root);
  axisReach = axesReach(root);
  addGrid(wholeRun);
  showInfo(info);
  listWarnings(info);
  showFrame(keptFrame === null ? 0 : keptFrame - frames[0]);
  setPlaying(playing);
  frameShown = () => frameBox(shownBox(root));
  if (!framed) frameShown();
  framed = true;
  window.zelvarViewer.ready = true;
}

let last = performance.now();
function animate(now) {
  const seconds = (now - last) / 1000;
  last = now;
  if (playing && mixer) {
    const end = keyTimes[keyTimes.length - 1];
    playTime += seconds;
    if (playTime > end) playTime = keyTimes[0];
    action.time = playTime;
    mixer.update(0);
    let index = 0;
    while (index + 1 < keyTimes.length && keyTimes[index + 1] <= playTime) ++index;
    current = index;
    slider.value = String(index);
    frameNumber.textContent = `frame ${frames[index]} (${frames[0]} to ${frames[frames.length - 1]})`;
  }
  controls.update();
  renderer.render(scene, camera);
  labels.render(scene, camera);
  requestAnimationFrame(animate);
}

// What a test (or a curious rigger, in the console) can ask the page.
window.zelvarViewer = {
  ready: false,
  frames: () => frames.slice(),
  frame: () => frames[current],
  showFrame: (frame) => showFrame(frames.indexOf(frame)),
  // Where the vertebrae of the frame shown are drawn, in pixels from the view's top left, with
  // the view's size and each vertebra's Y axis drawn length in pixels: how the rig is framed.
  onScreen: () => {
    const width = view.clientWidth;
    const height = view.clientHeight;
    const pixel = (v) => {
      const p = v.clone().project(camera);
      return [(p.x + 1) / 2 * width, (1 - p.y) / 2 * height];
    };
    return {
      width,
      height,
      vertebrae: vertebrae.map((node) => {
        const origin = node.getWorldPosition(new THREE.Vector3());
        const [x, y] = pixel(origin);
        const tip = pixel(node.localToWorld(new THREE.Vector3(0, yBarLength(node), 0)));
        const axisPixels = Math.hypot(tip[0] - x, tip[1] - y);
        return { name: node.userData.sceneName, x, y, axisPixels };
      }),
    };
  },
  // Whether the skinned meshes ('mesh') or the axes ('gizmos') are shown.
  showing: () => (skinnedMeshes.length > 0 && skinnedMeshes[0].visible ? 'mesh' : 'gizmos'),
  // Each skinned mesh's vertices at the frame shown, as three.js skins them, in glTF's world
  // space (metres, Y up): x, y, z of each vertex in turn, by the mesh node's name.
  skinnedVertices: () => {
    shownScene?.updateMatrixWorld(true);
    const out = {};
    const vertex = new THREE.Vector3();
    for (const mesh of skinnedMeshes) {
      const count = mesh.geometry.attributes.position.count;
      const values = new Array(3 * count);
      for (let i = 0; i < count; ++i) {
        mesh.getVertexPosition(i, vertex).applyMatrix4(mesh.matrixWorld);
        values[3 * i] = vertex.x;
        values[3 * i + 1] = vertex.y;
        values[3 * i + 2] = vertex.z;
      }
      out[mesh.userData.sceneName] = values;
    }
    return out;
  },
  // Each vertebra's transform at the frame shown, in the scene's own axes and units.
  vertebrae: () =>
    vertebrae.map((node) => ({
      name: node.userData.sceneName,
      position: node.position.toArray(),
      quaternion: node.quaternion.toArray(),
      scaling: node.scale.toArray(),
    })),
};

// The loader names each object after its node, cleaned of the characters that animation paths
// reserve and made unique with a suffix, and binds the animation by those names: "v:0" cleans
// into "v0" and is renamed "v0_1", the name of another vertebra, whose node its animation would
// then drive. So before the loader reads them, the nodes, meshes and scenes are renamed by their
// index ("node3", "mesh0"): names that no cleaning changes and no suffix can make, so each
// animation drives its own node. The page shows the asset's names, kept here.
let assetNodeNames = [];
function bindByNode(parser) {
  return {
    name: 'zelvar_bind_by_node',
    beforeRoot() {
      const { json } = parser;
      assetNodeNames = (json.nodes ?? []).map((node) => node.name);
      for (const [kind, items] of [['node', json.nodes], ['mesh', json.meshes], ['scene', json.scenes]]) {
        (items ?? []).forEach((item, index) => { item.name = `${kind}${index}`; });
      }
      return null;
    },
  };
}

// The served page's error box: the runner's messages of a run that failed, over the last rig.
function showLiveError(message) {
  const box = document.getElementById('error');
  box.classList.add('live');
  box.style.display = message ? 'block' : 'none';
  if (box.textContent !== (message ?? '')) box.textContent = message ?? '';
}

// Asks the server for the latest run five times a second (a choice: polling, which any server
// answers plainly), and fetches its asset when it holds a new rig.
async function followServer() {
  let seen = 0;
  let assetShown = 0;
  for (;;) {
    try {
      const state = await (await fetch(live.state, { cache: 'no-store' })).json();
      if (state.version !== seen) {
        if (state.asset !== assetShown && state.asset > 0) {
          const answer = await fetch(live.asset, { cache: 'no-store' });
          const version = Number(answer.headers.get('X-Zelvar-Asset-Version'));
          const bytes = await answer.arrayBuffer();
          // An asset of a later run than the state said waits for the next poll's state.
          if (version === state.asset) {
            start(await new GLTFLoader().register(bindByNode).parseAsync(bytes, ''), state.info);
            assetShown = version;
          }
        }
        if (assetShown === state.asset) seen = state.version;
      }
      showLiveError(state.error);
    } catch (error) {
      showLiveError(`zelvar-rig does not answer, or sent a rig that cannot be shown: ${error}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

if (live) {
  followServer();
} else {
  try {
    const info = JSON.parse(document.getElementById('rig-info').textContent);
    showInfo(info);
    const asset = decodeBase64(document.getElementById('rig-asset').textContent);
    new GLTFLoader()
      .register(bindByNode)
      .parse(asset, '', (gltf) => start(gltf, info),
             (error) => fail(`The rig cannot be shown: ${error}`));
  } catch (error) {
    fail(`The rig cannot be shown: ${error}`);
  }
}
requestAnimationFrame(animate);
