 WARNING "Shown with -X alone"
 ASSERT 1,"holds"
 ERROR "Stop"
 END
