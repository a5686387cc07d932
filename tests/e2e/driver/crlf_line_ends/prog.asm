 NOP                                                                                                                                                                                                                                                          

 RET
 END
