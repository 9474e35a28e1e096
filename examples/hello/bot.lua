-- Plays the example as a player would: three taps, then checks the count.
Automation.WaitUntil(function() return Automation.FindByText("Tap me") ~= nil end, 10)
for _ = 1, 3 do Automation.Click("Canvas/ViewContent/Hello/Tap") end
assert(Automation.FindByText("3 taps") ~= nil, "the count does not read 3 taps")
Snapshot.Write("shots/hello.png")
print("bot: the count reads 3 taps")
