-- The runtime's start script: event objects and the per-frame beat tables, and the value types
-- that cross between scripts and the client as copies (Vector2, Vector3, Vector4, Quaternion,
-- Color). The client reads and writes the value types' fields x y z w / r g b a directly.

local rawget, rawset, setmetatable, getmetatable, type, tostring, select, error =
    rawget, rawset, setmetatable, getmetatable, type, tostring, select, error
local sqrt, sin, cos, acos, asin, atan2, abs, min, max, floor, pi =
    math.sqrt, math.sin, math.cos, math.acos, math.asin, math.atan2, math.abs, math.min, math.max,
    math.floor, math.pi
local format = string.format

local deg2rad = pi / 180
local rad2deg = 180 / pi
local epsilon = 1e-5

lunex = lunex or {}

---------------------------------------------------------------------------------------------------
-- Event objects: listeners (a function, optionally with its object) called in the order added.
-- A listener added during a call is first called at the next call; one removed during a call is
-- not called any more.

local Event = {}
Event.__index = Event
local nothing = {}  -- stands for "no object" in the listener arrays

function Event.New(name)
    return setmetatable({name = name, funcs = {}, objs = {}, count = 0, depth = 0, holes = false}, Event)
end

function Event:Add(func, obj)
    if type(func) ~= "function" then
        error("Event " .. tostring(self.name) .. ": Add expects a function, got " .. type(func), 2)
    end
    local n = self.count + 1
    self.funcs[n] = func
    self.objs[n] = obj == nil and nothing or obj
    self.count = n
end

local function compact(self)
    local funcs, objs, j = self.funcs, self.objs, 0
    for i = 1, self.count do
        local f = funcs[i]
        if f then
            j = j + 1
            funcs[j], objs[j] = f, objs[i]
        end
    end
    for i = j + 1, self.count do
        funcs[i], objs[i] = nil, nil
    end
    self.count, self.holes = j, false
end

-- Removes the first listener with this function and object; false when there is none.
function Event:Remove(func, obj)
    local funcs, objs = self.funcs, self.objs
    obj = obj == nil and nothing or obj
    for i = 1, self.count do
        if funcs[i] == func and objs[i] == obj then
            funcs[i] = false
            self.holes = true
            if self.depth == 0 then compact(self) end
            return true
        end
    end
    return false
end

function Event:Clear()
    for i = 1, self.count do self.funcs[i] = false end
    self.holes = true
    if self.depth == 0 then compact(self) end
end

function Event:Count()
    local n = 0
    for i = 1, self.count do
        if self.funcs[i] then n = n + 1 end
    end
    return n
end

-- The listener loops, one per argument count the beats use and one for any other. Arguments are
-- fixed parameters, not "...", so LuaJIT compiles the loops and the listeners they call.
local function run0(funcs, objs, n)
    for i = 1, n do
        local f = funcs[i]
        if f then
            local o = objs[i]
            if o ~= nothing then f(o) else f() end
        end
    end
end

local function run1(funcs, objs, n, a)
    for i = 1, n do
        local f = funcs[i]
        if f then
            local o = objs[i]
            if o ~= nothing then f(o, a) else f(a) end
        end
    end
end

local function run2(funcs, objs, n, a, b)
    for i = 1, n do
        local f = funcs[i]
        if f then
            local o = objs[i]
            if o ~= nothing then f(o, a, b) else f(a, b) end
        end
    end
end

local function runAny(funcs, objs, n, ...)
    for i = 1, n do
        local f = funcs[i]
        if f then
            local o = objs[i]
            if o ~= nothing then f(o, ...) else f(...) end
        end
    end
end

-- A listener's error ends the call and is raised again from here with its text, once the event
-- is consistent again (so listeners removed meanwhile are really gone). That is why one protected
-- call can cover the whole loop.
function Event:Call(...)
    local funcs, objs = self.funcs, self.objs
    local n = self.count
    self.depth = self.depth + 1
    local argc = select("#", ...)
    local ok, err
    if argc == 2 then
        local a, b = ...
        ok, err = pcall(run2, funcs, objs, n, a, b)
    elseif argc == 0 then
        ok, err = pcall(run0, funcs, objs, n)
    elseif argc == 1 then
        ok, err = pcall(run1, funcs, objs, n, (...))
    else
        ok, err = pcall(runAny, funcs, objs, n, ...)
    end
    self.depth = self.depth - 1
    if self.depth == 0 and self.holes then compact(self) end
    if not ok then error(err, 0) end
end

lunex.Event = Event

UpdateBeat = Event.New("Update")
LateUpdateBeat = Event.New("LateUpdate")
FixedUpdateBeat = Event.New("FixedUpdate")

---------------------------------------------------------------------------------------------------
-- Value types. Each class table is the metatable of its values; values keep their components as
-- plain fields, and computed properties (magnitude, normalized, ...) come through __index.

local function ValueType(name, properties, statics, new)
    local class = {__name = name}
    class.__index = function(t, k)
        local v = rawget(class, k)
        if v ~= nil then return v end
        local p = properties[k]
        if p ~= nil then return p(t) end
        return nil
    end
    setmetatable(class, {
        __index = function(_, k)
            local s = statics[k]
            if s ~= nil then return s() end
            return nil
        end,
        __call = function(_, ...) return new(...) end,
    })
    return class
end

local function checkNumber(v, what)
    if type(v) ~= "number" then error(what .. " expected a number, got " .. type(v), 3) end
    return v
end

---------------------------------------------------------------------------------------------------
-- Vector3

local V3props, V3statics = {}, {}
local Vector3
local function V3(x, y, z) return setmetatable({x = x, y = y, z = z}, Vector3) end
Vector3 = ValueType("Vector3", V3props, V3statics, function(x, y, z) return V3(x or 0, y or 0, z or 0) end)

function Vector3.New(x, y, z) return V3(x or 0, y or 0, z or 0) end
function Vector3:Set(x, y, z)
    self.x, self.y, self.z = x or 0, y or 0, z or 0
    return self
end
function Vector3:Get() return self.x, self.y, self.z end
function Vector3:Clone() return V3(self.x, self.y, self.z) end
function Vector3.SqrMagnitude(v) return v.x * v.x + v.y * v.y + v.z * v.z end
function Vector3.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
-- Scales to length 1 in place (a zero vector for a very short one) and returns the vector.
function Vector3.Normalize(v)
    local m = sqrt(v.x * v.x + v.y * v.y + v.z * v.z)
    if m > epsilon then
        v.x, v.y, v.z = v.x / m, v.y / m, v.z / m
    else
        v.x, v.y, v.z = 0, 0, 0
    end
    return v
end
function Vector3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function Vector3.Cross(a, b) return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function Vector3.Scale(a, b) return V3(a.x * b.x, a.y * b.y, a.z * b.z) end
function Vector3.Distance(a, b)
    local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z
    return sqrt(x * x + y * y + z * z)
end
function Vector3.LerpUnclamped(a, b, t) return V3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t) end
function Vector3.Lerp(a, b, t)
    t = checkNumber(t, "Vector3.Lerp")
    if t < 0 then t = 0 elseif t > 1 then t = 1 end
    return Vector3.LerpUnclamped(a, b, t)
end
-- Angle in degrees between two directions.
function Vector3.Angle(a, b)
    local d = sqrt(Vector3.SqrMagnitude(a) * Vector3.SqrMagnitude(b))
    if d < 1e-15 then return 0 end
    local c = Vector3.Dot(a, b) / d
    if c > 1 then c = 1 elseif c < -1 then c = -1 end
    return acos(c) * rad2deg
end
function Vector3.Max(a, b) return V3(max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)) end
function Vector3.Min(a, b) return V3(min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)) end
function Vector3.ClampMagnitude(v, maxLength)
    local sq = Vector3.SqrMagnitude(v)
    if sq > maxLength * maxLength then
        local f = maxLength / sqrt(sq)
        return V3(v.x * f, v.y * f, v.z * f)
    end
    return V3(v.x, v.y, v.z)
end
function Vector3.MoveTowards(current, target, maxDelta)
    local x, y, z = target.x - current.x, target.y - current.y, target.z - current.z
    local d = sqrt(x * x + y * y + z * z)
    if d <= maxDelta or d < 1e-15 then return V3(target.x, target.y, target.z) end
    local f = maxDelta / d
    return V3(current.x + x * f, current.y + y * f, current.z + z * f)
end
function Vector3.Project(v, onNormal)
    local sq = Vector3.SqrMagnitude(onNormal)
    if sq < 1e-15 then return V3(0, 0, 0) end
    local f = Vector3.Dot(v, onNormal) / sq
    return V3(onNormal.x * f, onNormal.y * f, onNormal.z * f)
end
function Vector3.Reflect(dir, normal)
    local f = -2 * Vector3.Dot(normal, dir)
    return V3(normal.x * f + dir.x, normal.y * f + dir.y, normal.z * f + dir.z)
end

V3props.magnitude = Vector3.Magnitude
V3props.sqrMagnitude = Vector3.SqrMagnitude
V3props.normalized = function(v) return Vector3.Normalize(V3(v.x, v.y, v.z)) end

V3statics.zero = function() return V3(0, 0, 0) end
V3statics.one = function() return V3(1, 1, 1) end
V3statics.up = function() return V3(0, 1, 0) end
V3statics.down = function() return V3(0, -1, 0) end
V3statics.right = function() return V3(1, 0, 0) end
V3statics.left = function() return V3(-1, 0, 0) end
V3statics.forward = function() return V3(0, 0, 1) end
V3statics.back = function() return V3(0, 0, -1) end

Vector3.__add = function(a, b) return V3(a.x + b.x, a.y + b.y, a.z + b.z) end
Vector3.__sub = function(a, b) return V3(a.x - b.x, a.y - b.y, a.z - b.z) end
Vector3.__mul = function(a, b)
    if type(a) == "number" then return V3(b.x * a, b.y * a, b.z * a) end
    if type(b) == "number" then return V3(a.x * b, a.y * b, a.z * b) end
    error("Vector3 can only be multiplied by a number", 2)
end
Vector3.__div = function(a, b)
    checkNumber(b, "Vector3 division")
    return V3(a.x / b, a.y / b, a.z / b)
end
Vector3.__unm = function(a) return V3(0 - a.x, 0 - a.y, 0 - a.z) end
-- Values that crossed from the client carry single precision: equality allows for it.
Vector3.__eq = function(a, b)
    local x, y, z = a.x - b.x, a.y - b.y, a.z - b.z
    return x * x + y * y + z * z < 1e-10
end
Vector3.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

---------------------------------------------------------------------------------------------------
-- Vector2

local V2props, V2statics = {}, {}
local Vector2
local function V2(x, y) return setmetatable({x = x, y = y}, Vector2) end
Vector2 = ValueType("Vector2", V2props, V2statics, function(x, y) return V2(x or 0, y or 0) end)

function Vector2.New(x, y) return V2(x or 0, y or 0) end
function Vector2:Set(x, y)
    self.x, self.y = x or 0, y or 0
    return self
end
function Vector2:Get() return self.x, self.y end
function Vector2:Clone() return V2(self.x, self.y) end
function Vector2.SqrMagnitude(v) return v.x * v.x + v.y * v.y end
function Vector2.Magnitude(v) return sqrt(v.x * v.x + v.y * v.y) end
function Vector2.Normalize(v)
    local m = sqrt(v.x * v.x + v.y * v.y)
    if m > epsilon then
        v.x, v.y = v.x / m, v.y / m
    else
        v.x, v.y = 0, 0
    end
    return v
end
function Vector2.Dot(a, b) return a.x * b.x + a.y * b.y end
function Vector2.Scale(a, b) return V2(a.x * b.x, a.y * b.y) end
function Vector2.Distance(a, b)
    local x, y = a.x - b.x, a.y - b.y
    return sqrt(x * x + y * y)
end
function Vector2.LerpUnclamped(a, b, t) return V2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function Vector2.Lerp(a, b, t)
    t = checkNumber(t, "Vector2.Lerp")
    if t < 0 then t = 0 elseif t > 1 then t = 1 end
    return Vector2.LerpUnclamped(a, b, t)
end
function Vector2.Angle(a, b)
    local d = sqrt(Vector2.SqrMagnitude(a) * Vector2.SqrMagnitude(b))
    if d < 1e-15 then return 0 end
    local c = Vector2.Dot(a, b) / d
    if c > 1 then c = 1 elseif c < -1 then c = -1 end
    return acos(c) * rad2deg
end
function Vector2.Max(a, b) return V2(max(a.x, b.x), max(a.y, b.y)) end
function Vector2.Min(a, b) return V2(min(a.x, b.x), min(a.y, b.y)) end

V2props.magnitude = Vector2.Magnitude
V2props.sqrMagnitude = Vector2.SqrMagnitude
V2props.normalized = function(v) return Vector2.Normalize(V2(v.x, v.y)) end

V2statics.zero = function() return V2(0, 0) end
V2statics.one = function() return V2(1, 1) end
V2statics.up = function() return V2(0, 1) end
V2statics.down = function() return V2(0, -1) end
V2statics.right = function() return V2(1, 0) end
V2statics.left = function() return V2(-1, 0) end

Vector2.__add = function(a, b) return V2(a.x + b.x, a.y + b.y) end
Vector2.__sub = function(a, b) return V2(a.x - b.x, a.y - b.y) end
Vector2.__mul = function(a, b)
    if type(a) == "number" then return V2(b.x * a, b.y * a) end
    if type(b) == "number" then return V2(a.x * b, a.y * b) end
    error("Vector2 can only be multiplied by a number", 2)
end
Vector2.__div = function(a, b)
    checkNumber(b, "Vector2 division")
    return V2(a.x / b, a.y / b)
end
Vector2.__unm = function(a) return V2(0 - a.x, 0 - a.y) end
Vector2.__eq = function(a, b)
    local x, y = a.x - b.x, a.y - b.y
    return x * x + y * y < 1e-10
end
Vector2.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

---------------------------------------------------------------------------------------------------
-- Vector4

local V4props, V4statics = {}, {}
local Vector4
local function V4(x, y, z, w) return setmetatable({x = x, y = y, z = z, w = w}, Vector4) end
Vector4 = ValueType("Vector4", V4props, V4statics, function(x, y, z, w) return V4(x or 0, y or 0, z or 0, w or 0) end)

function Vector4.New(x, y, z, w) return V4(x or 0, y or 0, z or 0, w or 0) end
function Vector4:Set(x, y, z, w)
    self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 0
    return self
end
function Vector4:Get() return self.x, self.y, self.z, self.w end
function Vector4:Clone() return V4(self.x, self.y, self.z, self.w) end
function Vector4.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Vector4.SqrMagnitude(v) return Vector4.Dot(v, v) end
function Vector4.Magnitude(v) return sqrt(Vector4.Dot(v, v)) end
function Vector4.Normalize(v)
    local m = sqrt(Vector4.Dot(v, v))
    if m > epsilon then
        v.x, v.y, v.z, v.w = v.x / m, v.y / m, v.z / m, v.w / m
    else
        v.x, v.y, v.z, v.w = 0, 0, 0, 0
    end
    return v
end
function Vector4.Scale(a, b) return V4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w) end
function Vector4.Distance(a, b) return Vector4.Magnitude(V4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w)) end
function Vector4.Lerp(a, b, t)
    t = checkNumber(t, "Vector4.Lerp")
    if t < 0 then t = 0 elseif t > 1 then t = 1 end
    return V4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
end

V4props.magnitude = Vector4.Magnitude
V4props.sqrMagnitude = Vector4.SqrMagnitude
V4props.normalized = function(v) return Vector4.Normalize(V4(v.x, v.y, v.z, v.w)) end
V4statics.zero = function() return V4(0, 0, 0, 0) end
V4statics.one = function() return V4(1, 1, 1, 1) end

Vector4.__add = function(a, b) return V4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
Vector4.__sub = function(a, b) return V4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
Vector4.__mul = function(a, b)
    if type(a) == "number" then return V4(b.x * a, b.y * a, b.z * a, b.w * a) end
    if type(b) == "number" then return V4(a.x * b, a.y * b, a.z * b, a.w * b) end
    error("Vector4 can only be multiplied by a number", 2)
end
Vector4.__div = function(a, b)
    checkNumber(b, "Vector4 division")
    return V4(a.x / b, a.y / b, a.z / b, a.w / b)
end
Vector4.__unm = function(a) return V4(0 - a.x, 0 - a.y, 0 - a.z, 0 - a.w) end
Vector4.__eq = function(a, b)
    local x, y, z, w = a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w
    return x * x + y * y + z * z + w * w < 1e-10
end
Vector4.__tostring = function(v) return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w) end

---------------------------------------------------------------------------------------------------
-- Quaternion (x, y, z, w); Euler angles in degrees, applied z first, then x, then y.

local Qprops, Qstatics = {}, {}
local Quaternion
local function Q(x, y, z, w) return setmetatable({x = x, y = y, z = z, w = w}, Quaternion) end
Quaternion = ValueType("Quaternion", Qprops, Qstatics, function(x, y, z, w) return Q(x or 0, y or 0, z or 0, w or 1) end)

function Quaternion.New(x, y, z, w) return Q(x or 0, y or 0, z or 0, w or 1) end
function Quaternion:Set(x, y, z, w)
    self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 1
    return self
end
function Quaternion:Get() return self.x, self.y, self.z, self.w end
function Quaternion:Clone() return Q(self.x, self.y, self.z, self.w) end
function Quaternion.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end

local function qmul(a, b)
    return a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
           a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
           a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z
end

function Quaternion.Normalize(q)
    local n = sqrt(Quaternion.Dot(q, q))
    if n < 1e-12 then
        q.x, q.y, q.z, q.w = 0, 0, 0, 1
    else
        q.x, q.y, q.z, q.w = q.x / n, q.y / n, q.z / n, q.w / n
    end
    return q
end

function Quaternion.Euler(x, y, z)
    if type(x) == "table" then x, y, z = x.x, x.y, x.z end
    local hx, hy, hz = (x or 0) * deg2rad * 0.5, (y or 0) * deg2rad * 0.5, (z or 0) * deg2rad * 0.5
    local qx = {x = sin(hx), y = 0, z = 0, w = cos(hx)}
    local qy = {x = 0, y = sin(hy), z = 0, w = cos(hy)}
    local qz = {x = 0, y = 0, z = sin(hz), w = cos(hz)}
    local a, b, c, d = qmul(qy, qx)
    return Q(qmul({x = a, y = b, z = c, w = d}, qz))
end

function Quaternion.AngleAxis(angle, axis)
    local m = sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z)
    if m < epsilon then return Q(0, 0, 0, 1) end
    local h = angle * deg2rad * 0.5
    local s = sin(h) / m
    return Q(axis.x * s, axis.y * s, axis.z * s, cos(h))
end

function Quaternion.Inverse(q)
    local n = Quaternion.Dot(q, q)
    if n <= 0 then return Q(0, 0, 0, 1) end
    return Q(-q.x / n, -q.y / n, -q.z / n, q.w / n)
end

-- Angle in degrees between two rotations.
function Quaternion.Angle(a, b)
    local na, nb = sqrt(Quaternion.Dot(a, a)), sqrt(Quaternion.Dot(b, b))
    if na < 1e-12 or nb < 1e-12 then return 0 end
    local d = min(abs(Quaternion.Dot(a, b) / (na * nb)), 1)
    if d > 1 - 1e-6 then return 0 end
    return 2 * acos(d) * rad2deg
end

function Quaternion.Slerp(a, b, t)
    t = checkNumber(t, "Quaternion.Slerp")
    if t < 0 then t = 0 elseif t > 1 then t = 1 end
    local bx, by, bz, bw = b.x, b.y, b.z, b.w
    local d = Quaternion.Dot(a, b)
    if d < 0 then
        bx, by, bz, bw, d = -bx, -by, -bz, -bw, -d
    end
    if d > 0.9995 then
        return Quaternion.Normalize(Q(a.x + (bx - a.x) * t, a.y + (by - a.y) * t, a.z + (bz - a.z) * t, a.w + (bw - a.w) * t))
    end
    local theta = acos(d)
    local s = sin(theta)
    local wa, wb = sin((1 - t) * theta) / s, sin(t * theta) / s
    return Q(a.x * wa + bx * wb, a.y * wa + by * wb, a.z * wa + bz * wb, a.w * wa + bw * wb)
end

function Quaternion.Lerp(a, b, t)
    t = checkNumber(t, "Quaternion.Lerp")
    if t < 0 then t = 0 elseif t > 1 then t = 1 end
    local s = Quaternion.Dot(a, b) < 0 and -1 or 1
    return Quaternion.Normalize(Q(a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t,
                                  a.z + (s * b.z - a.z) * t, a.w + (s * b.w - a.w) * t))
end

-- The rotation that turns +Z to `forward` with `up` (default +Y) as close to +Y as possible.
function Quaternion.LookRotation(forward, up)
    up = up or Vector3.up
    local f = Vector3.Normalize(V3(forward.x, forward.y, forward.z))
    if Vector3.SqrMagnitude(f) == 0 then return Q(0, 0, 0, 1) end
    local r = Vector3.Normalize(Vector3.Cross(up, f))
    if Vector3.SqrMagnitude(r) == 0 then
        r = Vector3.Normalize(Vector3.Cross(abs(f.y) < 0.9 and V3(0, 1, 0) or V3(1, 0, 0), f))
    end
    local u = Vector3.Cross(f, r)
    local m00, m01, m02 = r.x, u.x, f.x
    local m10, m11, m12 = r.y, u.y, f.y
    local m20, m21, m22 = r.z, u.z, f.z
    local trace = m00 + m11 + m22
    local q
    if trace > 0 then
        local s = sqrt(trace + 1) * 2
        q = Q((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s)
    elseif m00 > m11 and m00 > m22 then
        local s = sqrt(1 + m00 - m11 - m22) * 2
        q = Q(0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s)
    elseif m11 > m22 then
        local s = sqrt(1 + m11 - m00 - m22) * 2
        q = Q((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s)
    else
        local s = sqrt(1 + m22 - m00 - m11) * 2
        q = Q((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s)
    end
    return Quaternion.Normalize(q)
end

local function repeat360(d)
    d = d % 360
    if d < 0 then d = d + 360 end
    if d >= 360 then d = d - 360 end
    return d
end

-- Euler angles in degrees, each in [0, 360).
function Quaternion.ToEulerAngles(q)
    local n = Quaternion.Normalize(Q(q.x, q.y, q.z, q.w))
    local x, y, z, w = n.x, n.y, n.z, n.w
    local m12 = 2 * (y * z - w * x)
    local m02 = 2 * (x * z + w * y)
    local m22 = 1 - 2 * (x * x + y * y)
    local m10 = 2 * (x * y + w * z)
    local m11 = 1 - 2 * (x * x + z * z)
    local m20 = 2 * (x * z - w * y)
    local m00 = 1 - 2 * (y * y + z * z)
    local sx = -m12
    if sx > 1 then sx = 1 elseif sx < -1 then sx = -1 end
    local ex = asin(sx)
    local ey, ez
    if abs(sx) < 0.99999 then
        ey = atan2(m02, m22)
        ez = atan2(m10, m11)
    else
        ez = 0
        ey = atan2(-m20, m00)
    end
    return V3(repeat360(ex * rad2deg), repeat360(ey * rad2deg), repeat360(ez * rad2deg))
end

Qprops.eulerAngles = Quaternion.ToEulerAngles
Qprops.normalized = function(q) return Quaternion.Normalize(Q(q.x, q.y, q.z, q.w)) end
Qstatics.identity = function() return Q(0, 0, 0, 1) end

Quaternion.__mul = function(a, b)
    if getmetatable(b) == Vector3 then
        -- v' = v + 2w(u x v) + 2u x (u x v)
        local ux, uy, uz = a.x, a.y, a.z
        local tx = 2 * (uy * b.z - uz * b.y)
        local ty = 2 * (uz * b.x - ux * b.z)
        local tz = 2 * (ux * b.y - uy * b.x)
        return V3(b.x + tx * a.w + (uy * tz - uz * ty),
                  b.y + ty * a.w + (uz * tx - ux * tz),
                  b.z + tz * a.w + (ux * ty - uy * tx))
    end
    if getmetatable(b) ~= Quaternion then error("Quaternion can only be multiplied by a Quaternion or a Vector3", 2) end
    return Q(qmul(a, b))
end
Quaternion.__unm = function(q) return Q(0 - q.x, 0 - q.y, 0 - q.z, 0 - q.w) end
Quaternion.__eq = function(a, b) return Quaternion.Dot(a, b) > 1 - 1e-6 end
Quaternion.__tostring = function(q) return format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end

---------------------------------------------------------------------------------------------------
-- Color (r, g, b, a), components from 0 to 1.

local Cprops, Cstatics = {}, {}
local Color
local function C(r, g, b, a) return setmetatable({r = r, g = g, b = b, a = a}, Color) end
Color = ValueType("Color", Cprops, Cstatics, function(r, g, b, a) return C(r or 0, g or 0, b or 0, a or 1) end)

function Color.New(r, g, b, a) return C(r or 0, g or 0, b or 0, a or 1) end
function Color:Set(r, g, b, a)
    self.r, self.g, self.b, self.a = r or 0, g or 0, b or 0, a or 1
    return self
end
function Color:Get() return self.r, self.g, self.b, self.a end
function Color:Clone() return C(self.r, self.g, self.b, self.a) end
function Color.LerpUnclamped(x, y, t)
    return C(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t)
end
function Color.Lerp(x, y, t)
    t = checkNumber(t, "Color.Lerp")
    if t < 0 then t = 0 elseif t > 1 then t = 1 end
    return Color.LerpUnclamped(x, y, t)
end

Cprops.grayscale = function(c) return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b end
Cstatics.white = function() return C(1, 1, 1, 1) end
Cstatics.black = function() return C(0, 0, 0, 1) end
Cstatics.red = function() return C(1, 0, 0, 1) end
Cstatics.green = function() return C(0, 1, 0, 1) end
Cstatics.blue = function() return C(0, 0, 1, 1) end
Cstatics.yellow = function() return C(1, 0.92156862745098, 0.015686274509804, 1) end
Cstatics.cyan = function() return C(0, 1, 1, 1) end
Cstatics.magenta = function() return C(1, 0, 1, 1) end
Cstatics.gray = function() return C(0.5, 0.5, 0.5, 1) end
Cstatics.grey = Cstatics.gray
Cstatics.clear = function() return C(0, 0, 0, 0) end

Color.__add = function(x, y) return C(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a) end
Color.__sub = function(x, y) return C(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a) end
Color.__mul = function(x, y)
    if type(x) == "number" then return C(y.r * x, y.g * x, y.b * x, y.a * x) end
    if type(y) == "number" then return C(x.r * y, x.g * y, x.b * y, x.a * y) end
    return C(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a)
end
Color.__div = function(x, y)
    checkNumber(y, "Color division")
    return C(x.r / y, x.g / y, x.b / y, x.a / y)
end
Color.__eq = function(x, y)
    local r, g, b, a = x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a
    return r * r + g * g + b * b + a * a < 1e-10
end
Color.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

_G.Vector2, _G.Vector3, _G.Vector4, _G.Quaternion, _G.Color = Vector2, Vector3, Vector4, Quaternion, Color
